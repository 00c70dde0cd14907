// detector/kernels_gemm: the 1x1 convolution, stride 1, as a matrix product
// over all pixels: register tiles of pixels x output channel groups, with
// the epilogue (residual, ReLU) chosen once per run. It is also the product
// under the other convolutions: the KxK one multiplies gathered patches
// (kernels_conv.h), the fused depthwise + 1x1 one the depthwise spans it
// has just made (kernels_depthwise_conv.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "detector/kernels_common.h"
#include "detector/kernels_int8_gemm.h"

namespace ov::detector {
namespace {

template <class O>
struct GemmKernels {
  // The operands E are floats, or in sets with bfloat16 products (O::kPairs)
  // pairs of input channels as bfloat16 (bf16.h), multiplied two at a time:
  // the same loops either way, over channels or over channel pairs. Products
  // run in vectors of VO (O, or in sets with 16-lane vectors O::Wide: a group
  // is then 16 output channels); pair products take the wide vectors where
  // O::kWidePairs, each lane the same instruction as in the narrow ones.
  template <class E>
  static constexpr bool kWideFor = O::kWide && (std::is_same_v<E, float> || O::kWidePairs);

  template <class VO, class E>
  struct Operands {
    OV_KERNEL_INLINE static auto LoadW(const float* p) { return VO::Load(p); }
    OV_KERNEL_INLINE static auto Bcast(float x) { return VO::Set1(x); }
    template <class A>
    OV_KERNEL_INLINE static A Madd(A x, A w, A acc) { return VO::Fma(x, w, acc); }
  };
  template <class VO>
  struct Operands<VO, uint32_t> {
    OV_KERNEL_INLINE static auto LoadW(const uint32_t* p) { return VO::LoadPairs(p); }
    OV_KERNEL_INLINE static auto Bcast(uint32_t x) { return VO::SetPair(x); }
    template <class X, class W, class A>
    OV_KERNEL_INLINE static A Madd(X x, W w, A acc) { return VO::DotPairs(x, w, acc); }
  };

  // P pixels x G groups of VO::kLanes output channels, accumulated in
  // registers. The epilogue's options are template arguments, so that the
  // accumulators never leave the registers for a branch.
  template <class VO, class E, int P, int G, bool kRes, bool kRelu>
  OV_KERNEL_INLINE static void GemmTile(const E* in, int ics, int cin, const E* w, int coutPad,
                                        const float* bias, float* out, int ocs, const float* res,
                                        int rcs) {
    using A = Operands<VO, E>;
    constexpr int L = VO::kLanes;
    typename VO::V acc[P][G];
    for (int g = 0; g < G; ++g) {
      const auto b = VO::Load(bias + L * g);
      for (int p = 0; p < P; ++p) acc[p][g] = b;
    }
    for (int ci = 0; ci < cin; ++ci, w += coutPad) {
      decltype(A::LoadW(w)) wv[G];
      for (int g = 0; g < G; ++g) wv[g] = A::LoadW(w + L * g);
      for (int p = 0; p < P; ++p) {
        const auto x = A::Bcast(in[p * ics + ci]);
        for (int g = 0; g < G; ++g) acc[p][g] = A::Madd(x, wv[g], acc[p][g]);
      }
    }
    for (int p = 0; p < P; ++p)
      for (int g = 0; g < G; ++g) {
        auto v = acc[p][g];
        if (kRes) v = VO::Add(v, VO::Load(res + p * rcs + L * g));
        if (kRelu) v = VO::Max(v, VO::Zero());
        VO::Store(out + p * ocs + L * g, v);
      }
  }

  // `tiles` tiles of P pixels one after the other (inputs, outputs and
  // residuals P pixels further each time), with one epilogue: the choice is
  // made once for the run, not once per tile.
  template <class VO, class E, int P, int G, bool kRes, bool kRelu>
  static void GemmTiles(const E* in, int ics, int cin, const E* w, int coutPad, const float* bias,
                        float* out, int ocs, const float* res, int rcs, int tiles) {
    for (int t = 0; t < tiles; ++t) {
      GemmTile<VO, E, P, G, kRes, kRelu>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs);
      in += P * ics;
      out += P * ocs;
      if (kRes) res += P * rcs;
    }
  }

  // The tiles at output channel co: picks the epilogue. `res` points at the
  // first pixel's residual (channel 0), which may have fewer channels than
  // out.
  template <class VO, class E, int P, int G>
  OV_KERNEL_INLINE static void GemmTileAt(const E* in, int ics, int cin, const E* w, int coutPad,
                                          const float* bias, float* out, int ocs, const float* res,
                                          int rcs, bool relu, int co, int tiles) {
    constexpr int kWidth = VO::kLanes * G;
    if constexpr (kWidth > 8) {
      if (res && co < rcs && co + kWidth > rcs) {   // residual ends inside: 8 channels at a time
        for (int c = co; c < co + kWidth; c += 8)
          GemmTileAt<O, E, P, 1>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, c,
                                 tiles);
        return;
      }
    }
    w += co;
    bias += co;
    out += co;
    if (res && co < rcs) {
      res += co;
      if (relu) GemmTiles<VO, E, P, G, true, true>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, tiles);
      else GemmTiles<VO, E, P, G, true, false>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, tiles);
    } else {
      if (relu) GemmTiles<VO, E, P, G, false, true>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, tiles);
      else GemmTiles<VO, E, P, G, false, false>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, tiles);
    }
  }

  // `tiles` x P pixels (inputs `ics` operands apart, `cin` of them used) times
  // all output channels; weights [cin][coutPad]. Channel group by channel
  // group over all the pixels: the same sums, and the pixels are few enough
  // (a span, or a tensor read from the cache) to be read once per group.
  // With 32 vector registers (O::kRegisters) four groups at a time: each
  // broadcast input then feeds twice the multiply-adds. Sets with 16-lane
  // vectors take float products (and, where kWideFor, pair products)
  // sixteen channels a group, down to the last eight. A residual with fewer channels than the output splits the
  // channels in two runs, with and without it, so that no tile has to stop
  // inside (where a block widens, 48 -> 64 or 96 -> 128, the widest tiles
  // would otherwise straddle its end and fall back to eight channels).
  template <int P, class E>
  static void GemmPixels(const E* in, int ics, int cin, const E* w, int coutPad,
                         const float* bias, bool relu, float* out, int ocs, const float* res,
                         int rcs, int tiles = 1) {
    const int split = res && rcs < coutPad ? rcs : coutPad;
    GemmChannels<P>(in, ics, cin, w, coutPad, bias, relu, out, ocs, res, rcs, tiles, 0, split);
    if (split < coutPad)
      GemmChannels<P>(in, ics, cin, w, coutPad, bias, relu, out, ocs, res, rcs, tiles, split,
                      coutPad);
  }

  // Output channels [co, end) of GemmPixels, widest tiles first.
  template <int P, class E>
  static void GemmChannels(const E* in, int ics, int cin, const E* w, int coutPad,
                           const float* bias, bool relu, float* out, int ocs, const float* res,
                           int rcs, int tiles, int co, int end) {
    if constexpr (kWideFor<E>) {
      using W = typename O::Wide;
      for (; co + 64 <= end; co += 64)
        GemmTileAt<W, E, P, 4>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, co, tiles);
      for (; co + 32 <= end; co += 32)
        GemmTileAt<W, E, P, 2>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, co, tiles);
      for (; co + 16 <= end; co += 16)
        GemmTileAt<W, E, P, 1>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, co, tiles);
    }
    if constexpr (O::kRegisters >= 32)
      for (; co + 32 <= end; co += 32)
        GemmTileAt<O, E, P, 4>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, co, tiles);
    for (; co + 16 <= end; co += 16)
      GemmTileAt<O, E, P, 2>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, co, tiles);
    for (; co < end; co += 8)
      GemmTileAt<O, E, P, 1>(in, ics, cin, w, coutPad, bias, out, ocs, res, rcs, relu, co, tiles);
  }

  // Any number of pixels, contiguous in and out: six at a time (the best
  // tile), then three, then one, since each tile streams the whole weight
  // matrix (3 x 3 maps of a face crop end so).
  template <class E>
  static void GemmRun(const E* in, int ics, int cin, const E* w, const ConvParams& cp, float* out,
                      int ocs, const float* res, int rcs, int n) {
    int p = 0;
    // One group of outputs at a time (8 outputs; in 16-lane sets 16, or 24
    // as 16 and 8): six pixels are too few independent sums to keep both FMA
    // units busy, twelve are enough.
    constexpr bool kWide = kWideFor<E>;
    const int twelve = n / 12;
    if (twelve > 0 && cp.coutPad <= (kWide ? 24 : 8)) {
      int co = 0;
      if constexpr (kWide)
        for (; co + 16 <= cp.coutPad; co += 16)
          GemmTileAt<typename O::Wide, E, 12, 1>(in, ics, cin, w, cp.coutPad, cp.bias, out, ocs,
                                                 res, rcs, cp.relu, co, twelve);
      for (; co < cp.coutPad; co += 8)
        GemmTileAt<O, E, 12, 1>(in, ics, cin, w, cp.coutPad, cp.bias, out, ocs, res, rcs, cp.relu,
                                co, twelve);
      p = 12 * twelve;
    }
    const int six = (n - p) / 6;
    if (six > 0) {
      const size_t q = size_t(p);
      GemmPixels<6>(in + q * ics, ics, cin, w, cp.coutPad, cp.bias, cp.relu, out + q * ocs, ocs,
                    res ? res + q * rcs : nullptr, rcs, six);
    }
    for (p += 6 * six; p < n;) {
      const size_t q = size_t(p);
      const E* i = in + q * ics;
      float* o = out + q * ocs;
      const float* r = res ? res + q * rcs : nullptr;
      if (n - p >= 3) {
        GemmPixels<3>(i, ics, cin, w, cp.coutPad, cp.bias, cp.relu, o, ocs, r, rcs);
        p += 3;
      } else {
        GemmPixels<1>(i, ics, cin, w, cp.coutPad, cp.bias, cp.relu, o, ocs, r, rcs);
        ++p;
      }
    }
  }

  // The product of n pixels (inputs `ics` floats apart, `cin` of them used):
  // in float, or where the set and the layer have them, in bfloat16 pairs,
  // converted here a batch of pixels at a time into a buffer that stays in
  // the L1 cache. A conversion costs about as much as the products of 16
  // output channels, so plain 1x1 layers with at most 16 stay in float
  // (measured); the fused layers store bfloat16 in the first place.
  static void GemmAny(const float* in, int ics, int cin, const ConvParams& cp, float* out,
                      int ocs, const float* res, int rcs, int n) {
    if constexpr (O::kQuads) {
      if (QuadGemm<O>::Takes(cp, cin)) {
        QuadGemm<O>::Run(in, ics, cin, cp, out, ocs, res, rcs, n);
        return;
      }
    }
    if constexpr (O::kPairs) {
      constexpr int kPairBuffer = 3072;   // 12 KB
      const int pairs = (cin + 1) / 2;
      const int batch = kPairBuffer / std::max(pairs, 1) / 6 * 6;
      if (cp.weightPairs && cp.coutPad > 16 && batch > 0) {
        alignas(64) uint32_t buf[kPairBuffer];
        for (int p = 0; p < n; p += batch) {
          const int m = std::min(batch, n - p);
          const size_t q = size_t(p);
          O::ToPairs(in + q * ics, ics, cin, m, buf);
          GemmRun(buf, pairs, pairs, cp.weightPairs, cp, out + q * ocs, ocs,
                  res ? res + q * rcs : nullptr, rcs, m);
        }
        return;
      }
    }
    GemmRun(in, ics, cin, cp.weights, cp, out, ocs, res, rcs, n);
  }

  static void Conv1x1(const TensorView& in, const TensorView& out, const ConvParams& cp,
                      const TensorView* residual) {
    const int n = in.h * in.w;
    const int cin = std::min(in.c, cp.cinW);
    const float* res = residual ? residual->data : nullptr;
    const int rcs = residual ? residual->cs : 0;
    // Blocks of pixels whose inputs (about 8 KB) stay in the L1 cache while
    // the output channel groups are swept over them.
    const int block = 6 * std::max(1, 2048 / std::max(in.cs, 8) / 6);
    for (int p = 0; p < n; p += block) {
      const size_t q = size_t(p);
      GemmAny(in.data + q * in.cs, in.cs, cin, cp, out.data + q * out.cs, out.cs,
              res ? res + q * rcs : nullptr, rcs, std::min(block, n - p));
    }
  }
};

}  // namespace
}  // namespace ov::detector
