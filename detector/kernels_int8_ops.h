// detector/kernels_int8_ops: the byte operations of the 8-bit integer
// kernel sets (kernels_int8.cpp, kernels_int8_vnni.cpp,
// kernels_int8_avx512.cpp): inputs rounded to bytes, byte sums back to
// floats, and the AVX2 set's four byte products into a 32-bit sum. Include
// only inside a target region that has AVX2 and FMA, after
// kernels_avx2_ops.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace ov::detector {
namespace {

// The byte operations on 8-lane vectors, over any set's float operations.
struct QuadYmm {
  static constexpr int kLanes = 8;
  using I = __m256i;
  static I LoadQuads(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static I SetQuad(uint32_t x) { return _mm256_set1_epi32(int(x)); }
  static I ZeroI() { return _mm256_setzero_si256(); }
  // out = float(acc - offset) x scale + bias
  static __m256 Dequantize(I acc, const int32_t* offset, __m256 scale, __m256 bias) {
    const I d = _mm256_sub_epi32(acc, LoadQuads(offset));
    return _mm256_fmadd_ps(_mm256_cvtepi32_ps(d), scale, bias);
  }

  static __m256i MaskLanes(int k) {
    const __m256i idx = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), idx);
  }
  // Channels [c, c + 8) of a pixel, zero from cin on (a masked load only
  // where the pixel ends inside: it is slower).
  static __m256 Load8(const float* in, int c, int cin) {
    if (c + 8 <= cin) return _mm256_loadu_ps(in + c);
    return _mm256_maskload_ps(in + c, MaskLanes(cin - c));
  }
  // n pixels' first cin channels (`ics` floats apart) as unsigned bytes,
  // `qcs` words a pixel: each pixel's largest |value| maps to 127, every value
  // v to round(v x 127 / max) + 128 (zero past cin: 128); scales[p] = max / 127.
  static void ToQuads(const float* in, int ics, int cin, int n, int qcs, uint32_t* out,
                      float* scales) {
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const int bytes = 4 * qcs;
    for (int p = 0; p < n; ++p, in += ics, out += qcs) {
      __m256 m = _mm256_setzero_ps();
      for (int c = 0; c < cin; c += 8) m = _mm256_max_ps(m, _mm256_and_ps(absMask, Load8(in, c, cin)));
      __m128 h = _mm_max_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1));
      h = _mm_max_ps(h, _mm_movehl_ps(h, h));
      h = _mm_max_ss(h, _mm_shuffle_ps(h, h, 1));
      const float mx = _mm_cvtss_f32(h);
      const bool any = mx > 0 && mx <= 3.0e38f;
      scales[p] = any ? mx / 127.0f : 0.0f;
      const __m256 inv = _mm256_set1_ps(any ? 127.0f / mx : 0.0f);
      auto* o = reinterpret_cast<unsigned char*>(out);
      for (int c = 0; c < bytes; c += 32) {
        __m256i q[4];
        for (int k = 0; k < 4; ++k)
          q[k] = _mm256_cvtps_epi32(_mm256_mul_ps(Load8(in, c + 8 * k, cin), inv));
        // Packing works within 128-bit lanes: 4-byte groups come out as
        // q0 q1 q2 q3 (low halves), q0 q1 q2 q3 (high halves).
        const __m256i b = _mm256_packs_epi16(_mm256_packs_epi32(q[0], q[1]),
                                             _mm256_packs_epi32(q[2], q[3]));
        const __m256i ordered = _mm256_xor_si256(
            _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)),
            _mm256_set1_epi8(char(0x80)));   // + 128
        if (bytes - c >= 32) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + c), ordered);
        } else {
          alignas(32) unsigned char tail[32];
          _mm256_store_si256(reinterpret_cast<__m256i*>(tail), ordered);
          std::memcpy(o + c, tail, size_t(bytes - c));
        }
      }
    }
  }
};

struct Avx2QuadBase : Avx2Ops, QuadYmm {
  static constexpr bool kQuads = true;
  static constexpr bool kWideQuads = false;
  using Avx2Ops::kLanes;
};

// AVX2: bytes x bytes to pairs of 16-bit sums (which the 7-bit weights keep
// from saturating), then to 32-bit sums.
struct Avx2QuadOps : Avx2QuadBase {
  static constexpr int kQuadPixels = 4, kQuadGroups = 2;   // 8 sums + ones + temporaries
  static I DotQuads(I acc, I x, I w) {
    const I pairs = _mm256_maddubs_epi16(x, w);
    return _mm256_add_epi32(acc, _mm256_madd_epi16(pairs, _mm256_set1_epi16(1)));
  }
};

}  // namespace
}  // namespace ov::detector
