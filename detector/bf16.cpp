/*
 * Packing sends each weight through the scalar rounding and ORs it into a zeroed word, so an odd
 * last input channel keeps a zero high half.
 */
#include "detector/bf16.h"

#include <cmath>
#include <cstring>

namespace ov::detector {

uint16_t ToBf16(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  if (std::isnan(v)) return uint16_t((u >> 16) | 0x40);   // stays a NaN
  // A low half of exactly 0x8000 carries only when the kept half is odd.
  u += 0x7fffu + ((u >> 16) & 1u);
  return uint16_t(u >> 16);
}

std::vector<uint32_t> PackBf16Pairs(const float* weights, int cinW, int coutPad) {
  const int pairs = (cinW + 1) / 2;
  std::vector<uint32_t> out(size_t(pairs) * size_t(coutPad), 0u);
  for (int i = 0; i < cinW; ++i)
    for (int o = 0; o < coutPad; ++o)
      out[size_t(i / 2) * size_t(coutPad) + size_t(o)] |=
          uint32_t(ToBf16(weights[size_t(i) * size_t(coutPad) + size_t(o)])) << (16 * (i % 2));
  return out;
}

}  // namespace ov::detector
