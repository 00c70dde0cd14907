// detector/frame: presenting a picture to the detector the way the plug-in's
// capture does (the pixel-budget rule of the frame capture): the size that fits a pixel budget
// keeping the aspect, and a bilinear resample (one linearly filtered sample
// at each output pixel centre, clamped to the edge, as the GPU draw does).
// Used by the `detect` command, the tests and the benchmark. Pure functions.
#pragma once

#include <vector>

namespace ov::detector {

// Capture size for a picture of w x h and a pixel budget.
void CaptureSize(int w, int h, long budget, int* outW, int* outH);

// Resamples a packed 3-channel picture (any channel order, kept) to dw x dh.
void ResampleBilinear(const unsigned char* src, int sw, int sh, int dw, int dh,
                      std::vector<unsigned char>* dst);

// RGB(A) to packed BGR, top row first.
void ToBgr(const unsigned char* src, int w, int h, int channels, std::vector<unsigned char>* dst);

}  // namespace ov::detector
