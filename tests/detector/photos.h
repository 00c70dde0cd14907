// Test support for the detector: the hand-marked photos of
// tests/data/faces.json, loaded and scaled the way the capture would.
#pragma once

#include <string>
#include <vector>

namespace ov::detector::testing {

struct MarkedFace {
  float box[4];      // left, top, right, bottom
  float eyes[4];     // image-left eye x, y, image-right eye x, y
  bool ignore;       // neither required nor a false positive
};

struct Photo {
  std::string name;
  std::string path;
  std::vector<MarkedFace> faces;   // in pixels of the original file
};

// All photos of faces.json; empty with *error set if it cannot be read.
std::vector<Photo> LoadMarkedPhotos(std::string* error);

// Decodes a picture file to packed RGB; false if it cannot be read.
bool LoadRgb(const std::string& path, std::vector<unsigned char>* rgb, int* w, int* h);

}  // namespace ov::detector::testing
