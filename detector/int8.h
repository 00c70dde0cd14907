// detector/int8: 8-bit integer operands for the 1x1 matrix product
// (kernels_int8.cpp). The weights are rounded per output channel to
// 7 bits (-63..63 times the channel's scale): the AVX2 product instruction
// (vpmaddubsw) adds two byte products in a saturating 16-bit sum, which
// 255 x 63 x 2 still fits. The activations are rounded per pixel (the
// kernels' job): the largest |value| of the pixel's channels maps to 127,
// offset by 128 into an unsigned byte; `offsets` removes what the 128 adds.
#pragma once

#include <cstdint>
#include <vector>

namespace ov::detector {

constexpr int kInt8WeightMax = 63;

struct Int8Weights {
  // [ceil(cinW / 4)][coutPad]: four input channels' bytes in one word, the
  // lowest byte the first channel (zero past cinW).
  std::vector<int32_t> quads;
  std::vector<float> scales;     // [coutPad]: weight = byte x scale
  std::vector<int32_t> offsets;  // [coutPad]: 128 x the channel's byte sum
};

// From 1x1 weights [cinW][coutPad].
Int8Weights PackInt8Quads(const float* weights, int cinW, int coutPad);

}  // namespace ov::detector
