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
  // Tiles over QO: O itself (8 lanes), or O::WideQuads (16 lanes).
  template <class QO, int P, int G, bool kRes, bool kRelu>
  OV_KERNEL_INLINE static void Tile(const uint32_t* in, int qcs, int quads, const int32_t* w,
                                    const ConvParams& cp, int co, const float* xs, float* out,
                                    int ocs, const float* res, int rcs) {
    using V = typename QO::V;
    using I = typename QO::I;
    constexpr int L = QO::kLanes;
    I acc[P][G];
    for (int p = 0; p < P; ++p)
      for (int g = 0; g < G; ++g) acc[p][g] = QO::ZeroI();
    const int coutPad = cp.coutPad;
    w += co;
    for (int q = 0; q < quads; ++q, w += coutPad) {
      I wv[G];
      for (int g = 0; g < G; ++g) wv[g] = QO::LoadQuads(w + L * g);
      for (int p = 0; p < P; ++p) {
        const I x = QO::SetQuad(in[p * qcs + q]);
        for (int g = 0; g < G; ++g) acc[p][g] = QO::DotQuads(acc[p][g], x, wv[g]);
      }
    }
    for (int g = 0; g < G; ++g) {
      const V ws = QO::Load(cp.quadScales + co + L * g), b = QO::Load(cp.bias + co + L * g);
      for (int p = 0; p < P; ++p) {
        V v = QO::Dequantize(acc[p][g], cp.quadOffsets + co + L * g, QO::Mul(ws, QO::Set1(xs[p])), b);
        if (kRes) v = QO::Add(v, QO::Load(res + p * rcs + co + L * g));
        if (kRelu) v = QO::Max(v, QO::Zero());
        QO::Store(out + p * ocs + co + L * g, v);
      }
    }
  }

  // Output channels [co, co + lanes x G) of n pixels, P at a time, then one.
  template <class QO, int G, bool kRes, bool kRelu>
  static void Channels(const uint32_t* in, int qcs, int quads, const ConvParams& cp, int co,
                       const float* xs, float* out, int ocs, const float* res, int rcs, int n) {
    constexpr int P = QO::kQuadPixels;
    int p = 0;
    for (; p + P <= n; p += P)
      Tile<QO, P, G, kRes, kRelu>(in + p * qcs, qcs, quads, cp.weightQuads, cp, co, xs + p,
                              out + size_t(p) * ocs, ocs, kRes ? res + size_t(p) * rcs : nullptr, rcs);
    for (; p < n; ++p)
      Tile<QO, 1, G, kRes, kRelu>(in + p * qcs, qcs, quads, cp.weightQuads, cp, co, xs + p,
                              out + size_t(p) * ocs, ocs, kRes ? res + size_t(p) * rcs : nullptr, rcs);
  }

  template <class QO, int G>
  static void Group(const uint32_t* in, int qcs, int quads, const ConvParams& cp, int co,
                    const float* xs, float* out, int ocs, const float* res, int rcs, int n) {
    // The residual may have fewer channels than the output: 8-channel
    // groups past its end go without it.
    const bool withRes = res && co < rcs;
    if (withRes) {
      if (cp.relu) Channels<QO, G, true, true>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
      else Channels<QO, G, true, false>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
    } else {
      if (cp.relu) Channels<QO, G, false, true>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
      else Channels<QO, G, false, false>(in, qcs, quads, cp, co, xs, out, ocs, res, rcs, n);
    }
  }

  // Whether the byte products take this product: where they outweigh
  // rounding the inputs to bytes and the sums back to floats, from about
  // 2048 multiply-adds a pixel (measured; the narrow layers at the
  // network's top stay float).
  static bool Takes(const ConvParams& cp, int cin) {
    return cp.weightQuads && cin * cp.coutPad >= 2048;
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
      // Widest groups first, none across the end of the residual.
      auto straddles = [&](int width) { return r && co < rcs && co + width > rcs; };
      if constexpr (O::kWideQuads) {
        using W = typename O::WideQuads;
        constexpr int G = W::kQuadGroups;
        for (; co + 16 * G <= cp.coutPad && !straddles(16 * G); co += 16 * G)
          Group<W, G>(buf, quads, quads, cp, co, xs, o, ocs, r, rcs, m);
        for (; co + 16 <= cp.coutPad && !straddles(16); co += 16)
          Group<W, 1>(buf, quads, quads, cp, co, xs, o, ocs, r, rcs, m);
      }
      constexpr int G = O::kQuadGroups;
      for (; co + 8 * G <= cp.coutPad && !straddles(8 * G); co += 8 * G)
        Group<O, G>(buf, quads, quads, cp, co, xs, o, ocs, r, rcs, m);
      for (; co < cp.coutPad; co += 8) Group<O, 1>(buf, quads, quads, cp, co, xs, o, ocs, r, rcs, m);
    }
  }
};

}  // namespace
}  // namespace ov::detector
