/*
 * Turns float 1x1 weights into packed bytes one output channel at a time: the largest magnitude
 * sets the scale, then each weight is rounded, packed and summed.
 */
#include "detector/int8.h"

#include <algorithm>
#include <cmath>

namespace ov::detector {

Int8Weights PackInt8Quads(const float* weights, int cinW, int coutPad) {
  Int8Weights q;
  const int quads = (cinW + 3) / 4;
  q.quads.assign(size_t(quads) * size_t(coutPad), 0);
  q.scales.assign(size_t(coutPad), 0.0f);
  q.offsets.assign(size_t(coutPad), 0);
  for (int o = 0; o < coutPad; ++o) {
    float m = 0;
    for (int i = 0; i < cinW; ++i) m = std::max(m, std::fabs(weights[size_t(i) * size_t(coutPad) + size_t(o)]));
    // An all-zero channel keeps zero scale, bytes and offset; going on would divide by zero.
    if (!(m > 0)) continue;
    const float scale = m / float(kInt8WeightMax);
    q.scales[size_t(o)] = scale;
    int sum = 0;
    for (int i = 0; i < cinW; ++i) {
      const float w = weights[size_t(i) * size_t(coutPad) + size_t(o)];
      const int b = std::clamp(int(std::lround(w / scale)), -kInt8WeightMax, kInt8WeightMax);
      sum += b;
      uint32_t& word = reinterpret_cast<uint32_t&>(q.quads[size_t(i / 4) * size_t(coutPad) + size_t(o)]);
      // Without the uint8_t step a negative byte's sign bits would spill into the higher channels'
      // bytes.
      word |= uint32_t(uint8_t(int8_t(b))) << (8 * (i % 4));
    }
    // Weights 0.3 and -0.1 become 63 and -21: sum 42, offset 5376.
    q.offsets[size_t(o)] = 128 * sum;
  }
  return q;
}

}  // namespace ov::detector
