// Draws the face shader the way the plug-in assembles it (framework library,
// safe maths, card geometry and every look) for faces the test places itself:
// the face uniforms come from the real packing and card layout, and only the
// detector and the host are left out, so face positions are exact.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/core/face_track.h"

namespace looktest {

// Straight RGBA, 8 bits, row 0 at the bottom (the shader's orientation).
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A photo from disk (empty image when it cannot be read).
Image LoadImage(const std::string& path);

// A face at box (x0, y0, x1, y1) with its eyes, all in picture texture
// coordinates, fully faded in.
visagrid::FaceTrack MakeFace(std::array<float, 4> box, std::array<float, 4> eyes, int32_t id,
                             float alpha = 1.0f);

// Parameter values by name; anything not given keeps the effect's default.
using Params = std::map<std::string, float>;

class LookRig {
 public:
  // Makes a GL context and compiles the face shader and its pre pass; null
  // with *error filled when that fails.
  static std::unique_ptr<LookRig> Create(std::string* error);
  virtual ~LookRig() = default;

  // One frame at the input's size. Card offsets are eased over `frames`
  // layout updates first, as they would be over that many host frames.
  virtual Image Render(const Image& input, const std::vector<visagrid::FaceTrack>& faces,
                       const Params& params, float time = 1.0f, int frames = 40) = 0;

  // The Eye Clone layout table of the last frame: kEyeClones x kMaxFaces
  // texels of (centre x, centre y, magnification, eye selector), row = face
  // slot.
  virtual std::vector<float> CloneTable() = 0;
};

}  // namespace looktest
