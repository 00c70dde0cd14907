// detector/kernels_int8_gemm: the 1x1 matrix product in 8-bit integers, for
// sets whose operations have byte products (O::kQuads, kernels_int8_ops.h):
// a batch of pixels is rounded to bytes (one scale per pixel) in a buffer
// that stays in the L1 cache, multiplied four input channels at a time into
// 32-bit sums (exact), and turned back into floats with the pixel's and the
// output channel's scales before the bias, residual and ReLU.
#pragma once

#include <algorithm>
#include <cstdint>

#include "detector/kernels_common.h"

namespace ov::detector {
namespace {

template <class O>
struct QuadGemm {
  using V = typename O::V;
  using I = typename O::I;

  template <int P, int G, bool kRes, bool kRelu>
  OV_KERNEL_INLINE static void Tile(const uint32_t* in, int qcs, int quads, const int32_t* w,
                                    const ConvParams& cp, int co, const float* xs, float* out,
                                    int ocs, const float* res, int rcs) {
    I acc[P][G];
    for (int p = 0; p < P; ++p)
      for (int g = 0; g < G; ++g) acc[p][g] = O::ZeroI();
    const int coutPad = cp.coutPad;
    w += co;
    for (int q = 0; q < quads; ++q, w += coutPad) {
      I wv[G];
      for (int g = 0; g < G; ++g) wv[g] = O::LoadQuads(w + 8 * g);
      for (int p = 0; p < P; ++p) {
        const I x = O::SetQuad(in[p * qcs + q]);
        for (int g = 0; g < G; ++g) acc[p][g] = O::DotQuads(acc[p][g], x, wv[g]);
      }
    }
    for (int g = 0; g < G; ++g) {
      const V ws = O::Load(cp.quadScales + co + 8 * g), b = O::Load(cp.bias + co + 8 * g);
      for (int p = 0; p < P; ++p) {
        V v = O::Dequantize(acc[p][g], cp.quadOffsets + co + 8 * g, O::Mul(ws, O::Set1(xs[p])), b);
        if (kRes) v = O::Add(v, O::Load(res + p * rcs + co + 8 * g));
        if (kRelu) v = O::Max(v, O::Zero());
        O::Store(out + p * ocs + co + 8 * g, v);
      }
    }
  }

  // Output channels [co, co + 8 G) of n pixels, P at a time, then one.
  template <int G, bool kRes, bool kRelu>
  static void Channels(const uint32_t* in, int qcs, int quads, const ConvParams& cp, int co,
                       const float* xs, float* out, int ocs, const float* res, int rcs, int n) {
    constexpr int P = O::kQuadPixels;
    int p = 0;
    for (; p + P <= n; p += P)
      Tile<P, G, kRes, kRelu>(in + p * qcs, qcs, quads, cp.weightQuads, cp, co, xs + p,
                              out + size_t(p) * ocs, ocs, kRes ? res + size_t(p) * rcs : nullptr, rcs);
    for (; p < n; ++p)
      Tile<1, G, kRes, kRelu>(in + p * qcs, qcs, quads, cp.weightQuads, cp, co, xs + p,
                              out + size_t(p) * ocs, ocs, kRes ? res + size_t(p) * rcs : nullptr, rcs);
  }

  template <int G>
  static void Group(const uint32_t* in, int qcs, int quads, const ConvParams& cp, int co,
                    const float* xs, float* out, int ocs, const float* res, int rcs, int n) {
    // The residual may have fewer channels than the output: 8-channel
    // groups past its end go without it.
    const bool withRes = res && co < rcs;
    if (withRes) {
      if (cp.relu) Channels<G, true, true>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
      else Channels<G, true, false>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
    } else {
      if (cp.relu) Channels<G, false, true>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
      else Channels<G, false, false>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
    }
  }

  // n pixels (inputs `ics` floats apart, `cin` of them used) times all
  // output channels, through a byte buffer of at most kBuffer words.
  static void Run(const float* in, int ics, int cin, const ConvParams& cp, float* out, int ocs,
                  const float* res, int rcs, int n) {
    constexpr int kBuffer = 2048;   // 8 KB of bytes
    constexpr int kMaxBatch = 96;
    const int quads = (cin + 3) / 4;
    const int batch = std::min(kMaxBatch, std::max(1, kBuffer / std::max(quads, 1)));
    alignas(64) uint32_t buf[kBuffer];
    alignas(64) float xs[kMaxBatch];
    for (int p = 0; p < n; p += batch) {
      const int m = std::min(batch, n - p);
      const size_t q = size_t(p);
      O::ToQuads(in + q * ics, ics, cin, m, quads, buf, xs);
      float* o = out + q * ocs;
      const float* r = res ? res + q * rcs : nullptr;
      int co = 0;
      constexpr int G = O::kQuadGroups;
      for (; co + 8 * G <= cp.coutPad; co += 8 * G) {
        if (G > 1 && r && co < rcs && co + 8 * G > rcs) break;   // the residual ends inside
        Group<G>(buf, quads, quads, cp, co, xs, o, ocs, r, rcs, m);
      }
      for (; co < cp.coutPad; co += 8) Group<1>(buf, quads, quads, cp, co, xs, o, ocs, r, rcs, m);
    }
  }
};

}  // namespace
}  // namespace ov::detector
