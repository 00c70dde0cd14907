// detector/kernels_avx2_ops: the 8-lane operations over __m256 that the AVX2
// and both AVX-512 kernel sets share. Include only inside a target region
// that has AVX2 and FMA (kernels_avx2.cpp, kernels_avx512.cpp,
// kernels_bf16.cpp).
#pragma once

#include <immintrin.h>

namespace ov::detector {
namespace {

struct Avx2Ops {
  static constexpr bool kPairs = false;
  static constexpr bool kQuads = false;   // 8-bit integer products
  static constexpr bool kWideQuads = false;
  static constexpr bool kWidePairs = false;   // 16-lane pair products
  static constexpr int kRegisters = 16;
  static constexpr bool kWide = false;   // no 16-lane ops
  static constexpr int kLanes = 8;
  using V = __m256;
  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, V a) { _mm256_storeu_ps(p, a); }
  static V Set1(float x) { return _mm256_set1_ps(x); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
};

}  // namespace
}  // namespace ov::detector
