// One face as the detection worker publishes it, in picture texture
// coordinates (0..1, origin bottom-left, y up). Thirteen floats in a fixed
// order so the record can be copied and compared as plain data.
#pragma once
#include <array>

namespace visagrid {

struct DetectionRecord {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box: left, bottom, right, top
  float confidence = 0;                  // 0..1
  std::array<float, 4> eyes{};           // first eye xy, second eye xy (detector order)
  std::array<float, 4> noseMouth{};      // nose xy, mouth centre xy

  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
};
static_assert(sizeof(DetectionRecord) == 13 * sizeof(float), "a detection is 13 packed floats");

}  // namespace visagrid
