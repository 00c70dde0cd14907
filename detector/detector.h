// detector/detector: the engine behind facedetect_cnn, for the tests, the
// benchmark and the `detect` command: the list of faces in float pixels, the
// passes, and a choice of kernel set.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "detector/kernels.h"
#include "detector/network.h"

namespace ov::detector {

struct Face {
  float score = 0;             // 0..1
  float x = 0, y = 0, w = 0, h = 0;   // box, pixels, origin top-left
  // Keypoints as the network gives them: image-left eye, image-right eye,
  // nose tip, mouth centre, two ear points (x, y each).
  float kp[12] = {};
};

// The built-in networks, parsed from the embedded .tflite bytes on first use.
// Null if the embedded bytes do not parse (never expected).
const Network* ShortRangeNetwork();
const Network* FullRangeNetwork();
// The full-range network without byte weights: float products with every
// kernel set (the crop pass's).
const Network* FullRangeFloatNetwork();

// Candidates below this score are dropped before merging (0.3 = the lowest
// Min_Confidence the plug-in offers).
constexpr float kMinScore = 0.3f;

// Per-thread scratch memory: arena, cached plans, shrunk copies, lists.
// Grows to the largest size seen, then is reused.
class Workspace;
Workspace& ThreadWorkspace();

// One network applied to the frame shrunk by an integer factor.
struct Pass {
  const Network* net;
  int shrink;
};
// The second stage: every face found is run again through `net` on a
// square crop (see refine.cpp). A null net turns it off.
struct CropPass {
  const Network* net = nullptr;
  int size = 96;            // crop side in network pixels (a size multiple)
  // Faces narrower than smallCropBelow frame px take a smallSize crop
  // instead (0: one size for all). Off: a 64 px crop below 32 px saves
  // crowds a little but adds eye error (ov_detector_crop_sweep below).
  float smallCropBelow = 0.0f;
  int smallSize = 64;
  float smallSizeContext = 1.5f;
  float context = 1.5f;     // crop side / face box side
  // A face narrower than smallFace px gets a crop smallContext x its box
  // (less enlarged, more surroundings). Off: on the small-face sweep 2.5x
  // below 16 px finds 5 to 8 % more 6-10 px faces but lets one textured
  // patch through (ov_detector_small_faces).
  float smallFace = 0.0f;
  float smallContext = 2.5f;
  bool upright = true;      // turn the crop so that the eye line is level
  bool mirror = true;       // look at the face mirrored (see refine.cpp)
  float confirm = 0.5f;     // the crop's score needed to keep a face
  int maxFaces = 24;        // faces refined per frame, best first
  // A face whose whole-frame score is at least `certain` and whose box is
  // at least certainWidth px wide is kept whatever its crop says: on the
  // marked photos, plain, mirrored and shifted, no candidate off a face
  // scores above 0.53, while the crop drops real faces scoring up to 0.84
  // (ov_detector_crop_sweep certainty). 0.65 keeps a margin over that from
  // a few dozen candidates: a face-like object that scores between it and
  // 0.75 still meets the crop's verdict (0.6 would make a 320 x 240 crowd
  // about 1.25 x its whole-frame passes instead of 1.45 x). Narrower faces, whose boxes come
  // out too wide near the network's 12 px floor, are always judged
  // (ov_detector_small_faces: without that, 0.7 let a few such boxes
  // through). Certain faces are cropped only for their eyes: in a frame of
  // a few faces each of them (the best `eyeCrops`, fading out as the
  // certain faces grow beyond that number, see crowdBudget), and more while
  // the frame's crops stay within `eyeBudget` x its pixels, so that a crowd
  // costs little more than the whole-frame passes. certain > 1: every face
  // is judged.
  float certain = 0.65f;
  float certainWidth = 16.0f;
  int eyeCrops = 5;
  float eyeBudget = 0.2f;
  // True: the verdicts' crops are counted in the budget before any eye
  // crop, and of F certain faces only max(0, 2 eyeCrops - F) are cropped
  // outside it, so that 24 faces cost the budget and not eyeCrops crops
  // more. False: the best eyeCrops certain faces are cropped whatever the
  // crowd, and the budget is counted in face order (the benchmarks' "before").
  bool crowdBudget = true;
  // Sample from a float copy of the frame under the crop (refine.cpp);
  // false: from the frame's bytes, the same values (the benchmark's ratio).
  bool samplePatch = true;
};

// What facedetect_cnn runs: whole-frame passes, then the crop pass.
struct DetectorSetup {
  std::vector<Pass> passes;
  CropPass crop;
};
// (See detector.cpp and refine.cpp for the reasoning.)
DetectorSetup DefaultSetup();
// The crop pass as it was before certain faces and small-face crops: every
// face judged and cropped at one context (the benchmarks' "old" path).
DetectorSetup EveryFaceSetup();
// The crop pass as it was before crowds were held to the budget: a certain
// score of 0.75 and the best five certain faces cropped whatever the crowd
// (the crowd benchmark's "before").
DetectorSetup FiveEyeCropsSetup();
std::vector<Pass> DefaultPasses();

// Runs the passes on a BGR frame and returns the merged faces, best first.
// The returned list lives in the workspace until its next use.
const std::vector<Face>& DetectFaces(Workspace& ws, const unsigned char* bgr, int width,
                                     int height, int step, const KernelSet& kernels,
                                     const DetectorSetup& setup);
const std::vector<Face>& DetectFaces(Workspace& ws, const unsigned char* bgr, int width,
                                     int height, int step);

// Writes faces in the libfacedetection layout; returns the count written.
int WriteResults(const std::vector<Face>& faces, unsigned char* buffer, size_t bufferBytes);

// The raw network on a frame (no shrinking, no padding):
// the classifier and the regressor outputs of all heads, each concatenated
// in head order (anchor order = row, column, anchor), for the tests.
void RunRaw(Workspace& ws, const Network& net, const unsigned char* bgr, int width, int height,
            int step, const KernelSet& kernels, std::vector<float>* scores,
            std::vector<float>* boxes);

// Total multiply-adds of the passes on a frame of width x height.
double PassMultiplyAdds(const std::vector<Pass>& passes, int width, int height);

}  // namespace ov::detector
