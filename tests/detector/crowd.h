// Test support for the detector: a crowd picture made by tiling the marked
// faces of the test photos, so that a frame holds as many real faces as the
// crop pass refines at most.
#pragma once

#include <vector>

#include "photos.h"

namespace ov::detector::testing {

// A w x h BGR frame of `faces` cells (as many columns as the aspect gives),
// each a face of the marked photos (in turn; repeats mirrored) with some of
// its surroundings, about half the cell's smaller side wide. Empty when the
// photos cannot be read.
std::vector<unsigned char> CrowdFrame(int w, int h, int faces);
// The same frame and its faces' marks in frame pixels (mirrored cells'
// image-left eye is the other eye of the source).
std::vector<unsigned char> CrowdFrame(int w, int h, int faces, std::vector<MarkedFace>* marks);

}  // namespace ov::detector::testing
