// Draws the face shader in a real GL 4.1 core context with the per-face
// uniforms set directly, so the looks can be checked at exact positions.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace looksb {

// Premultiplied RGBA floats, row 0 at the bottom (GL order).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;
  const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  float* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture Solid(int width, int height, float r, float g, float b, float a);
// build/testdata/astronaut.png, opaque, bottom row first; empty when missing.
Picture Astronaut();

// One tracked face in picture texture coordinates (0..1, origin bottom-left).
struct FaceSlot {
  float box[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
  float eyes[4] = {0, 0, 0, 0};
  float noseMouth[4] = {0, 0, 0, 0};
  float alpha = 1.0f;
  float id = 1.0f;
  float confidence = 0.9f;
  float age = 1.0f;
};

// The astronaut's face, its box and landmarks read off the picture.
FaceSlot AstronautFace();
// The face moved so that its box centre lies at (cx, cy) and scaled about
// that centre.
FaceSlot Placed(const FaceSlot& face, float cx, float cy, float scale);
// The landmarks turned by angle (radians, counter-clockwise in aspect space)
// about the pivot (texture coordinates); the box stays.
FaceSlot Rolled(const FaceSlot& face, float angle, float pivotX, float pivotY, float aspect);

struct Scene {
  int width = 256;
  int height = 256;
  float time = 10.0f;
  std::vector<FaceSlot> faces;
  std::map<std::string, float> params;  // overrides of the parameter defaults
};

class FaceLookRig {
 public:
  // mainOverride replaces the shader's own main (for probes); empty keeps it.
  explicit FaceLookRig(const std::string& mainOverride = "");
  ~FaceLookRig();
  FaceLookRig(const FaceLookRig&) = delete;
  FaceLookRig& operator=(const FaceLookRig&) = delete;
  bool Ok() const;
  const std::string& Log() const;
  Picture Render(const Picture& input, const Scene& scene);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace looksb

namespace looksb {

// Largest difference of any channel; infinity when the sizes differ.
float MaxDifference(const Picture& a, const Picture& b);
// Aspect-space distance helpers for tests that reason about geometry.
inline float AspectOf(const Scene& s) { return static_cast<float>(s.width) / static_cast<float>(s.height); }

}  // namespace looksb
