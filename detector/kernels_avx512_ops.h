// detector/kernels_avx512_ops: the 16-lane operations over __m512 that the
// AVX-512 kernel sets use for their wide channel groups. Include only inside
// a target region that has AVX-512F (kernels_avx512.cpp, kernels_bf16.cpp).
#pragma once

#include <immintrin.h>

namespace ov::detector {
namespace {

struct Avx512Ops {
  static constexpr int kLanes = 16;
  using V = __m512;
  static V Load(const float* p) { return _mm512_loadu_ps(p); }
  static void Store(float* p, V a) { _mm512_storeu_ps(p, a); }
  static V Set1(float x) { return _mm512_set1_ps(x); }
  static V Zero() { return _mm512_setzero_ps(); }
  static V Fma(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
  static V Add(V a, V b) { return _mm512_add_ps(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
  // (the masked form: the plain one trips a false uninitialised warning in GCC 12)
  static V Max(V a, V b) { return _mm512_mask_max_ps(a, __mmask16(0xffff), a, b); }
};

}  // namespace
}  // namespace ov::detector
