// detector/kernels_bf16_ops: the operations of the AVX-512 BF16 kernel set
// (kernels_bf16.cpp): the AVX2 ones with bfloat16 pair products, 32 vector
// registers and 16-lane operations beside them. Include only inside a
// target region that has AVX-512F, VL, BW and BF16, after
// kernels_avx2_ops.h and kernels_avx512_ops.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <immintrin.h>

namespace ov::detector {
namespace {

// The 16-lane operations, with depthwise results stored as bfloat16 halves
// for the fused products, and the pair products sixteen output channels a
// vector: on CPUs with a full-width 512-bit unit (Zen 5) twice the
// multiply-adds per cycle of the 8-lane ones, the same bits.
struct Avx512Bf16Ops : Avx512Ops {
  static void StoreHalves(uint16_t* p, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), (__m256i)_mm512_cvtneps_pbh(v));
  }
  using W = __m512bh;
  static W LoadPairs(const uint32_t* p) { return (W)_mm512_loadu_si512(p); }
  static W SetPair(uint32_t x) { return (W)_mm512_set1_epi32(int(x)); }
  static V DotPairs(W x, W w, V acc) { return _mm512_dpbf16_ps(acc, x, w); }
};

struct Bf16Ops : Avx2Ops {
  static constexpr bool kWide = true;
  using Wide = Avx512Bf16Ops;
  static constexpr bool kPairs = true;
  static constexpr bool kWidePairs = true;
  static constexpr int kRegisters = 32;   // AVX-512VL: ymm0-31
  using W = __m256bh;
  static W LoadPairs(const uint32_t* p) {
    return (W)_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static W SetPair(uint32_t x) { return (W)_mm256_set1_epi32(int(x)); }
  static V DotPairs(W x, W w, V acc) { return _mm256_dpbf16_ps(acc, x, w); }
  static void StoreHalves(uint16_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), (__m128i)_mm256_cvtneps_pbh(v));
  }

  static __mmask8 Lanes(int k) { return k >= 8 ? __mmask8(0xff) : __mmask8((1u << std::max(k, 0)) - 1u); }
  // n pixels' first cin channels (`ics` floats apart) as pairs, (cin + 1) / 2
  // a pixel, zero past cin: a pair's odd half must be a number even when the
  // input has an odd channel count.
  static void ToPairs(const float* in, int ics, int cin, int n, uint32_t* out) {
    const int halves = 2 * ((cin + 1) / 2);
    auto* o = reinterpret_cast<unsigned short*>(out);
    for (int p = 0; p < n; ++p, in += ics, o += halves)
      for (int c = 0; c < halves; c += 8) {
        const __m128bh b = _mm256_cvtneps_pbh(_mm256_maskz_loadu_ps(Lanes(cin - c), in + c));
        _mm_mask_storeu_epi16(o + c, Lanes(halves - c), (__m128i)b);
      }
  }
};

}  // namespace

}  // namespace ov::detector
