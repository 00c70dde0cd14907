// detector/refine: the second stage. Each face the whole-frame passes found
// is cut out of the frame (a square around its box, turned upright by its
// eye line), resampled so that the face has the size the network localises
// best, and run through the network again; the crop's result confirms the
// face (or drops it) and gives its box and keypoints. See refine.cpp.
#pragma once

#include <vector>

#include "detector/detector.h"
#include "detector/kernels.h"

namespace ov::detector {

class Workspace;

// Refines `faces` (best first) in place: confirmed faces get the crop's
// score, box and keypoints; the others are removed. Faces beyond
// crop.maxFaces are kept as they are.
void RefineFaces(Workspace& ws, const unsigned char* bgr, int width, int height, int step,
                 const KernelSet& kernels, const CropPass& crop, std::vector<Face>* faces);

}  // namespace ov::detector
