// detector/facedetect: the libfacedetection call, with our own engine inside.
//
// facedetect_cnn(result_buffer, bgr, width, height, step) finds the faces in
// an 8-bit BGR picture (top row first, `step` bytes per row) and writes into
// result_buffer, which must hold kFaceDetectBufferBytes (36 864) bytes: a
// 32-bit count, then per face 16 signed 16-bit values: score 0..100, box x,
// y, width, height (pixels, origin top-left), five landmarks x, y (eye 0 =
// image-left eye, eye 1, nose tip, mouth corner, mouth corner), one unused.
// At most kFaceDetectMaxFaces records are written, best scores first.
// Returns result_buffer, or null when the arguments are unusable.
//
// Threads: reentrant. No global state is written; the weights are parsed once
// (thread-safe) into immutable networks. Each calling thread keeps its own
// scratch memory (a per-thread workspace that grows to the largest frame
// size seen and is then reused), so a steady-state call allocates nothing
// large. Cost: see README ("Face detector").
#pragma once

constexpr int kFaceDetectBufferBytes = 0x9000;
constexpr int kFaceDetectMaxFaces = (kFaceDetectBufferBytes - 4) / 32;

int* facedetect_cnn(unsigned char* result_buffer, unsigned char* bgr, int width, int height,
                    int step);

namespace ov::detector {
class Workspace;
}
// The same call on scratch memory the caller owns and lends to one call at a
// time (several threads may take turns on one workspace): the workers of many
// effect instances then share a few workspaces instead of keeping one each.
int* facedetect_cnn_in(ov::detector::Workspace& workspace, unsigned char* result_buffer,
                       unsigned char* bgr, int width, int height, int step);

// Frees the calling thread's scratch memory now; the next call on this thread
// makes it again. A thread that calls facedetect_cnn and then ends calls this
// last: on Windows the memory is not given back at thread exit.
void facedetect_cnn_release_thread();
