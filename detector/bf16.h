// detector/bf16: bfloat16 operands for the 1x1 matrix product of CPUs with
// AVX-512 BF16 (kernels_bf16.cpp). bfloat16 is the upper half of a float:
// the same range, 8 significant bits. Its dot-product instruction multiplies
// pairs of them and adds both products to float sums, so the weights are
// packed as pairs of input channels.
#pragma once

#include <cstdint>
#include <vector>

namespace ov::detector {

// Round to nearest, ties to even (what the CPU's conversion does).
uint16_t ToBf16(float v);

// 1x1 weights [cinW][coutPad] as [ceil(cinW / 2)][coutPad] pairs: the low
// half is the even input channel, the high half the odd one (zero past
// cinW).
std::vector<uint32_t> PackBf16Pairs(const float* weights, int cinW, int coutPad);

}  // namespace ov::detector
