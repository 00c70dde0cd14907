// detector/kernels_impl: the kernel algorithms, written once over an 8-lane
// vector type `O` (load, store, broadcast, fused multiply-add, multiply, add,
// max; and where O::kPairs, bfloat16 pair products). kernels_portable.cpp
// instantiates them with plain arrays, kernels_avx2.cpp with __m256 inside a
// `#pragma GCC target("avx2,fma")` region, kernels_bf16.cpp likewise with
// AVX-512 BF16 added. Everything is in an anonymous namespace so that the
// instantiations never meet at link time (no shared inline symbol compiled
// for AVX2).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "detector/kernels.h"

// The innermost tiles are inlined into their callers so that their
// accumulators stay in registers across the epilogue.
#if defined(__GNUC__)
#define OV_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define OV_KERNEL_INLINE inline
#endif

namespace ov::detector {
namespace {

template <class O>
struct Kernels {
  using V = typename O::V;

  // ---- 1x1 convolution, stride 1: a matrix product over all pixels ----
  // The operands E are floats, or in sets with bfloat16 products (O::kPairs)
  // pairs of input channels as bfloat16 (bf16.h), multiplied two at a time:
  // the same loops either way, over channels or over channel pairs. Float
  // products run in vectors of VO (O, or in sets with 16-lane vectors
  // O::Wide: a group is then 16 output channels).
  template <class VO, class E>
  struct Operands {
    OV_KERNEL_INLINE static auto LoadW(const float* p) { return VO::Load(p); }
    OV_KERNEL_INLINE static auto Bcast(float x) { return VO::Set1(x); }
    template <class A>
    OV_KERNEL_INLINE static A Madd(A x, A w, A acc) { return VO::Fma(x, w, acc); }
  };
  template <class VO>
  struct Operands<VO, uint32_t> {
    OV_KERNEL_INLINE static auto LoadW(const uint32_t* p) { return O::LoadPairs(p); }
    OV_KERNEL_INLINE static auto Bcast(uint32_t x) { return O::SetPair(x); }
    template <class X, class W, class A>
    OV_KERNEL_INLINE static A Madd(X x, W w, A acc) { return O::DotPairs(x, w, acc); }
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
  // vectors take float products sixteen channels a group, down to the last
  // eight. A residual with fewer channels than the output splits the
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
    if constexpr (O::kWide && std::is_same_v<E, float>) {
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
    constexpr bool kWideFloat = O::kWide && std::is_same_v<E, float>;
    const int twelve = n / 12;
    if (twelve > 0 && cp.coutPad <= (kWideFloat ? 24 : 8)) {
      int co = 0;
      if constexpr (kWideFloat)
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

  // ---- KxK convolution through patches ----
  // The window of each output pixel is gathered into a small patch (zero
  // outside the picture and for channels the input lacks), laid out like the
  // weights [ky][kx][cinW], so the patch times the weights is the 1x1 matrix
  // product above with k * k * cinW inputs.
  static constexpr int kMaxPatch = 1024;   // floats per pixel; wider windows go direct
  static constexpr int kPatchPixels = 6;

  static void GatherPatch(const TensorView& in, const ConvParams& cp, int oy, int ox, int cin,
                          float* patch) {
    const int k = cp.k, cinW = cp.cinW;
    const int iy0 = oy * cp.stride - cp.padTop, ix0 = ox * cp.stride - cp.padLeft;
    for (int ky = 0; ky < k; ++ky) {
      const int iy = iy0 + ky;
      float* d = patch + size_t(ky) * k * cinW;
      if (iy < 0 || iy >= in.h) {
        std::fill(d, d + size_t(k) * cinW, 0.0f);
        continue;
      }
      const float* row = in.data + size_t(iy) * in.w * in.cs;
      if (ix0 >= 0 && ix0 + k <= in.w && cin == cinW && in.cs == cin) {
        std::copy(row + size_t(ix0) * cin, row + size_t(ix0 + k) * cin, d);   // one run
        continue;
      }
      for (int kx = 0; kx < k; ++kx, d += cinW) {
        const int ix = ix0 + kx;
        if (ix < 0 || ix >= in.w) {
          std::fill(d, d + cinW, 0.0f);
          continue;
        }
        std::copy(row + size_t(ix) * in.cs, row + size_t(ix) * in.cs + cin, d);
        std::fill(d + cin, d + cinW, 0.0f);
      }
    }
  }

  static void ConvPatches(const TensorView& in, const TensorView& out, const ConvParams& cp,
                          const TensorView* residual) {
    const int kk = cp.k * cp.k * cp.cinW, cin = std::min(in.c, cp.cinW);
    const int rcs = residual ? residual->cs : 0;
    alignas(64) float patch[kPatchPixels * kMaxPatch];
    for (int oy = 0; oy < out.h; ++oy) {
      float* orow = out.data + size_t(oy) * out.w * out.cs;
      const float* rrow = residual ? residual->data + size_t(oy) * residual->w * rcs : nullptr;
      for (int ox = 0; ox < out.w; ox += kPatchPixels) {
        const int np = std::min(kPatchPixels, out.w - ox);
        for (int p = 0; p < np; ++p) GatherPatch(in, cp, oy, ox + p, cin, patch + size_t(p) * kk);
        float* o = orow + size_t(ox) * out.cs;
        const float* r = rrow ? rrow + size_t(ox) * rcs : nullptr;
        if (np == kPatchPixels) {
          GemmPixels<kPatchPixels>(patch, kk, kk, cp.weights, cp.coutPad, cp.bias, cp.relu, o,
                                   out.cs, r, rcs);
        } else {
          for (int p = 0; p < np; ++p)
            GemmPixels<1>(patch + size_t(p) * kk, kk, kk, cp.weights, cp.coutPad, cp.bias,
                          cp.relu, o + size_t(p) * out.cs, out.cs,
                          r ? r + size_t(p) * rcs : nullptr, rcs);
        }
      }
    }
  }

  // ---- KxK convolution, direct (windows too wide for a patch, and the
  // picture's three channels) ----
  // P adjacent output pixels that are all inside horizontally; G groups of
  // VO::kLanes channels; CIN input channels (0: any, else also the weights'
  // cinW). K, S and CS, where not 0, fix the window, the stride and the
  // input's channel stride: the picture's window offsets are then constants,
  // not products of run-time strides recomputed in the innermost loop.
  template <class VO, int P, int G, int CIN, int K = 0, int S = 0, int CS = 0>
  static void ConvPixels(const TensorView& in, const ConvParams& cp, int oy, int ox, int co0,
                         const float* res, int rcs, float* out, int ocs, bool checkX) {
    constexpr int L = VO::kLanes;
    typename VO::V acc[P][G];
    for (int g = 0; g < G; ++g) {
      const auto b = VO::Load(cp.bias + co0 + L * g);
      for (int p = 0; p < P; ++p) acc[p][g] = b;
    }
    const int k = K > 0 ? K : cp.k, s = S > 0 ? S : cp.stride;
    const int cin = CIN > 0 ? CIN : std::min(in.c, cp.cinW), cinW = CIN > 0 ? CIN : cp.cinW;
    const size_t cs = CS > 0 ? size_t(CS) : size_t(in.cs);
    for (int ky = 0; ky < k; ++ky) {
      int iy = oy * s - cp.padTop + ky;
      if (iy < 0 || iy >= in.h) continue;
      const float* row = in.data + size_t(iy) * in.w * cs;
      for (int kx = 0; kx < k; ++kx) {
        int ix0 = ox * s - cp.padLeft + kx;
        if (checkX && (ix0 < 0 || ix0 >= in.w)) continue;   // P == 1 when checking
        const float* wp = cp.weights + (size_t(ky * k + kx) * cinW) * cp.coutPad + co0;
        const float* px = row + size_t(ix0) * cs;
        for (int ci = 0; ci < cin; ++ci, wp += cp.coutPad) {
          typename VO::V wv[G];
          for (int g = 0; g < G; ++g) wv[g] = VO::Load(wp + L * g);
          for (int p = 0; p < P; ++p) {
            const auto x = VO::Set1(px[size_t(p * s) * cs + ci]);
            for (int g = 0; g < G; ++g) acc[p][g] = VO::Fma(x, wv[g], acc[p][g]);
          }
        }
      }
    }
    for (int p = 0; p < P; ++p)
      for (int g = 0; g < G; ++g) {
        auto v = acc[p][g];
        const int co = co0 + L * g;
        if (res && co < rcs) v = VO::Add(v, VO::Load(res + size_t(p) * rcs + co));
        if (cp.relu) v = VO::Max(v, VO::Zero());
        VO::Store(out + size_t(p) * ocs + co, v);
      }
  }

  // Output channels in blocks of 8 * GM; with 16 vector registers wider
  // pixel blocks take narrower channel blocks so that the accumulators stay
  // in registers (6 x 2 or 2 x 4 vectors, plus the weights and one broadcast
  // input); with 32, six pixels take four groups too. Sets with 16-lane
  // vectors take sixteen channels a group while the residual, if any, has
  // them all.
  template <int P, int CIN, int K = 0, int S = 0, int CS = 0>
  static void ConvGroups(const TensorView& in, const ConvParams& cp, int oy, int ox,
                         const float* res, int rcs, float* out, int ocs, bool checkX) {
    constexpr int kGM = P > 2 && O::kRegisters < 32 ? 2 : 4;
    int co = 0;
    if constexpr (O::kWide) {
      using W = typename O::Wide;
      auto whole = [&](int end) { return !res || end <= rcs || co >= rcs; };
      for (; co + 16 * kGM <= cp.coutPad && whole(co + 16 * kGM); co += 16 * kGM)
        ConvPixels<W, P, kGM, CIN, K, S, CS>(in, cp, oy, ox, co, res, rcs, out, ocs, checkX);
      if constexpr (kGM > 2)
        for (; co + 32 <= cp.coutPad && whole(co + 32); co += 32)
          ConvPixels<W, P, 2, CIN, K, S, CS>(in, cp, oy, ox, co, res, rcs, out, ocs, checkX);
      for (; co + 16 <= cp.coutPad && whole(co + 16); co += 16)
        ConvPixels<W, P, 1, CIN, K, S, CS>(in, cp, oy, ox, co, res, rcs, out, ocs, checkX);
    }
    for (; co + 8 * kGM <= cp.coutPad; co += 8 * kGM)
      ConvPixels<O, P, kGM, CIN, K, S, CS>(in, cp, oy, ox, co, res, rcs, out, ocs, checkX);
    for (; co < cp.coutPad; co += 8)
      ConvPixels<O, P, 1, CIN, K, S, CS>(in, cp, oy, ox, co, res, rcs, out, ocs, checkX);
  }

  template <int CIN, int K = 0, int S = 0, int CS = 0>
  static void ConvDirect(const TensorView& in, const TensorView& out, const ConvParams& cp,
                         const TensorView* residual) {
    const int s = cp.stride, k = cp.k;
    // Output columns whose whole window lies inside horizontally.
    int x0 = (cp.padLeft + s - 1) / s;
    int x1 = (in.w - k + cp.padLeft) / s + 1;   // exclusive
    x1 = std::min(x1, out.w);
    if (x0 > x1) x0 = x1;
    const int rcs = residual ? residual->cs : 0;
    for (int oy = 0; oy < out.h; ++oy) {
      float* orow = out.data + size_t(oy) * out.w * out.cs;
      const float* rrow = residual ? residual->data + size_t(oy) * residual->w * rcs : nullptr;
      auto at = [&](int ox) { return rrow ? rrow + size_t(ox) * rcs : nullptr; };
      auto o = [&](int ox) { return orow + size_t(ox) * out.cs; };
      int ox = 0;
      for (; ox < std::min(x0, out.w); ++ox)
        ConvGroups<1, CIN, K, S, CS>(in, cp, oy, ox, at(ox), rcs, o(ox), out.cs, true);
      // Six output pixels share each weight load (the first layer has only
      // three input channels, so the weights are most of the loads).
      for (; ox + 6 <= x1; ox += 6)
        ConvGroups<6, CIN, K, S, CS>(in, cp, oy, ox, at(ox), rcs, o(ox), out.cs, false);
      for (; ox + 2 <= x1; ox += 2)
        ConvGroups<2, CIN, K, S, CS>(in, cp, oy, ox, at(ox), rcs, o(ox), out.cs, false);
      for (; ox < out.w; ++ox)
        ConvGroups<1, CIN, K, S, CS>(in, cp, oy, ox, at(ox), rcs, o(ox), out.cs, true);
    }
  }

  static void Conv(const TensorView& in, const TensorView& out, const ConvParams& cp,
                   const TensorView* residual) {
    if (cp.k == 1 && cp.stride == 1 && cp.padTop == 0 && cp.padLeft == 0 && in.h == out.h &&
        in.w == out.w) {
      Conv1x1(in, out, cp, residual);
      return;
    }
    if (cp.cinW == 3 && in.c == 3) {
      // The picture: its three channels unrolled, read in place (measured
      // faster than gathering patches, which copies each window).
      // The full-range network's 3 x 3 and the short-range one's 5 x 5, both
      // stride 2 over a packed picture, with their offsets fixed.
      const bool packedStride2 = cp.stride == 2 && in.cs == 3;
      if (packedStride2 && cp.k == 3) ConvDirect<3, 3, 2, 3>(in, out, cp, residual);
      else if (packedStride2 && cp.k == 5) ConvDirect<3, 5, 2, 3>(in, out, cp, residual);
      else ConvDirect<3>(in, out, cp, residual);
      return;
    }
    if (cp.k * cp.k * cp.cinW <= kMaxPatch) {
      ConvPatches(in, out, cp, residual);
      return;
    }
    ConvDirect<0>(in, out, cp, residual);
  }

  // ---- depthwise KxK ----
  // A result vector to its destination: eight floats, or (sets with
  // O::kPairs, for the product that follows) eight bfloat16 halves.
  template <class W>
  OV_KERNEL_INLINE static void Put(float* p, typename W::V v) { W::Store(p, v); }
  template <class W>
  OV_KERNEL_INLINE static void Put(uint16_t* p, typename W::V v) { W::StoreHalves(p, v); }

  // P adjacent output pixels of one channel group whose windows lie inside:
  // r[ky] points at window row ky of the first pixel. Each input vector is
  // loaded once and feeds every accumulator whose window covers it; the
  // multiply-adds of one pixel run in window order (ky, then kx), the same
  // order as at the edges.
  template <class W, int K, int S, int P, bool kRelu, class D>
  OV_KERNEL_INLINE static void DwBlock(const float* const* r, int ics, const typename W::V* wv,
                                       typename W::V b, D* o, int ocs) {
    typename W::V acc[P];
    for (int p = 0; p < P; ++p) acc[p] = b;
    for (int ky = 0; ky < K; ++ky)
      for (int j = 0; j < K + (P - 1) * S; ++j) {
        const typename W::V x = W::Load(r[ky] + j * ics);
        for (int p = 0; p < P; ++p) {
          const int kx = j - p * S;
          if (kx >= 0 && kx < K) acc[p] = W::Fma(x, wv[ky * K + kx], acc[p]);
        }
      }
    for (int p = 0; p < P; ++p) {
      typename W::V v = acc[p];
      if (kRelu) v = W::Max(v, W::Zero());
      Put<W>(o + p * ocs, v);
    }
  }

  // Output pixels [ox0, ox0 + n) of one output row, every channel group,
  // written `dcs` floats apart to dst. rows[ky] is the input row under
  // window row ky (a zero row outside); windows of columns [x0, x1) lie
  // inside horizontally. A span is short enough to stay in the L1 cache
  // while its channel groups are swept, and each group's weights stay in
  // registers across the span. K, S = 0: any size and stride.
  template <int K, int S, bool kRelu, class D>
  static void DepthwiseSpan(const TensorView& in, const DepthwiseParams& dp,
                            const float* const* rows, int ocs, int ox0, int n, int x0, int x1,
                            D* dst, int dcs) {
    int c = 0;
    // Sets with 16-lane vectors (O::Wide) take channels sixteen at a time
    // while the input has them: half the instructions for the same
    // multiply-adds.
    if constexpr (O::kWide)
      for (; c + 16 <= std::min(ocs, in.cs); c += 16)
        DepthwiseGroup<typename O::Wide, K, S, kRelu>(in, dp, rows, ocs, ox0, n, x0, x1, dst, dcs, c);
    for (; c < ocs; c += 8)
      DepthwiseGroup<O, K, S, kRelu>(in, dp, rows, ocs, ox0, n, x0, x1, dst, dcs, c);
  }

  // One channel group of a span: lanes of W from channel c.
  template <class W, int K, int S, bool kRelu, class D>
  OV_KERNEL_INLINE static void DepthwiseGroup(const TensorView& in, const DepthwiseParams& dp,
                                              const float* const* rows, int ocs, int ox0, int n,
                                              int x0, int x1, D* dst, int dcs, int c) {
    using WV = typename W::V;
    constexpr int kMax = K > 0 ? K : 7;
    const int k = K > 0 ? K : dp.k, s = S > 0 ? S : dp.stride, ics = in.cs;
    const int end = ox0 + n;
    auto d = [&](int ox) { return dst + c + size_t(ox - ox0) * dcs; };
    if (c >= ics) {   // channels the input lacks: depthwise of zero is the bias
      WV v = W::Load(dp.bias + c);
      if (kRelu) v = W::Max(v, W::Zero());
      for (int ox = ox0; ox < end; ++ox) Put<W>(d(ox), v);
      return;
    }
    WV wv[kMax * kMax];
    for (int t = 0; t < k * k; ++t) wv[t] = W::Load(dp.weights + size_t(t) * ocs + c);
    const WV b = W::Load(dp.bias + c);
    auto edge = [&](int ox) {
      WV acc = b;
      for (int ky = 0; ky < k; ++ky)
        for (int kx = 0; kx < k; ++kx) {
          const int ix = ox * s - dp.padLeft + kx;
          if (ix < 0 || ix >= in.w) continue;
          acc = W::Fma(W::Load(rows[ky] + size_t(ix) * ics + c), wv[ky * k + kx], acc);
        }
      if (kRelu) acc = W::Max(acc, W::Zero());
      Put<W>(d(ox), acc);
    };
    int ox = ox0;
    for (; ox < std::min(end, x0); ++ox) edge(ox);
    const int inner = std::max(ox, std::min(end, x1));
    if constexpr (K > 0 && S > 0) {
      const float* r[kMax];
      auto at = [&](int x) {
        for (int ky = 0; ky < k; ++ky) r[ky] = rows[ky] + size_t(x * s - dp.padLeft) * ics + c;
      };
      for (; ox + 4 <= inner; ox += 4) {
        at(ox);
        DwBlock<W, K, S, 4, kRelu>(r, ics, wv, b, d(ox), dcs);
      }
      for (; ox < inner; ++ox) {
        at(ox);
        DwBlock<W, K, S, 1, kRelu>(r, ics, wv, b, d(ox), dcs);
      }
    }
    for (; ox < end; ++ox) edge(ox);   // the generic size, and the right edge
  }

  // Input rows under an output row's window (zeroRow outside), and the
  // columns whose windows lie inside horizontally.
  struct DwRows {
    const float* rows[7];
    int x0, x1;
  };
  static DwRows RowsFor(const TensorView& in, int outW, const DepthwiseParams& dp, int oy,
                        const float* zeroRow) {
    DwRows r;
    const int k = dp.k, s = dp.stride;
    for (int ky = 0; ky < k; ++ky) {
      const int iy = oy * s - dp.padTop + ky;
      r.rows[ky] = (iy >= 0 && iy < in.h) ? in.data + size_t(iy) * in.w * in.cs : zeroRow;
    }
    r.x0 = std::min((dp.padLeft + s - 1) / s, outW);
    r.x1 = std::max(r.x0, std::min((in.w - k + dp.padLeft) / s + 1, outW));
    return r;
  }

  template <class D>
  using SpanFn = void (*)(const TensorView&, const DepthwiseParams&, const float* const*, int,
                          int, int, int, int, D*, int);
  template <bool kRelu, class D>
  static SpanFn<D> SpanFor(int k, int s) {
    if (k == 3 && s == 1) return &DepthwiseSpan<3, 1, kRelu, D>;
    if (k == 3 && s == 2) return &DepthwiseSpan<3, 2, kRelu, D>;
    if (k == 5 && s == 1) return &DepthwiseSpan<5, 1, kRelu, D>;
    if (k == 5 && s == 2) return &DepthwiseSpan<5, 2, kRelu, D>;
    return &DepthwiseSpan<0, 0, kRelu, D>;
  }
  template <class D = float>
  static SpanFn<D> SpanFor(const DepthwiseParams& dp) {
    return dp.relu ? SpanFor<true, D>(dp.k, dp.stride) : SpanFor<false, D>(dp.k, dp.stride);
  }

  // Pixels per span: the span's input rows (3 x 1536 floats for a 3 x 3
  // window) stay in the L1 cache while its channel groups are swept; a
  // stride of 2 reads twice as many input pixels per output pixel.
  static int SpanPixels(int cs, int stride) {
    return std::max(6, 1536 / std::max(cs, 8) / std::max(stride, 1) / 6 * 6);
  }

  static void Depthwise(const TensorView& in, const TensorView& out, const DepthwiseParams& dp,
                        const float* zeroRow) {
    const SpanFn<float> span = SpanFor(dp);
    const int tile = SpanPixels(out.cs, dp.stride);
    for (int oy = 0; oy < out.h; ++oy) {
      const DwRows r = RowsFor(in, out.w, dp, oy, zeroRow);
      float* orow = out.data + size_t(oy) * out.w * out.cs;
      for (int ox = 0; ox < out.w; ox += tile) {
        const int n = std::min(tile, out.w - ox);
        span(in, dp, r.rows, out.cs, ox, n, r.x0, r.x1, orow + size_t(ox) * out.cs, out.cs);
      }
    }
  }

  // ---- depthwise KxK followed by a 1x1 convolution ----
  // A span of the depthwise output goes to a buffer on the stack and
  // straight on through the 1x1 matrix product while it is still in the L1
  // cache, so the depthwise output never travels to memory and back. Same
  // arithmetic, in the same order, as the two layers one after the other.
  static void DepthwiseConv(const TensorView& in, const TensorView& out,
                            const DepthwiseParams& dp, const ConvParams& cp,
                            const TensorView* residual, const float* zeroRow) {
    if (in.cs > kMaxFusedChannels) return;   // the network never fuses such layers
    // Sets with bfloat16 products have the depthwise results stored as
    // bfloat16 halves, ready for the product: no conversion pass.
    if constexpr (O::kPairs)
      if (cp.weightPairs) {
        FusedSpans<uint16_t>(in, out, dp, cp, residual, zeroRow);
        return;
      }
    FusedSpans<float>(in, out, dp, cp, residual, zeroRow);
  }

  // The depthwise results as D (float, or bfloat16 halves, two to a pair)
  // in a buffer of cells (floats, or pairs).
  template <class D>
  static void FusedSpans(const TensorView& in, const TensorView& out, const DepthwiseParams& dp,
                         const ConvParams& cp, const TensorView* residual,
                         const float* zeroRow) {
    using Cell = std::conditional_t<std::is_same_v<D, float>, float, uint32_t>;
    constexpr int kPerCell = int(sizeof(Cell) / sizeof(D));
    const int mcs = in.cs;   // the depthwise output has the input's channels
    const int ccs = mcs / kPerCell;   // cells per pixel
    // The output is one stream of pixels, row after row: the buffer collects
    // spans and hands them on six pixels at a time (the matrix product's best
    // tile), carrying the rest over to the next span or row.
    const int tile = SpanPixels(mcs, dp.stride);
    // A span is at most max(1536, 6 * mcs) values; five pixels carried over.
    alignas(64) Cell buf[11 * kMaxFusedChannels / kPerCell];
    D* const values = reinterpret_cast<D*>(buf);   // written by vector stores only
    const SpanFn<D> span = SpanFor<D>(dp);
    const int cin = std::min(in.c, cp.cinW);
    const float* res = residual ? residual->data : nullptr;
    const int rcs = residual ? residual->cs : 0;
    size_t first = 0;   // output pixel of buf[0]
    int held = 0;       // pixels in buf
    auto gemm = [&](int n) {   // the first n pixels of buf
      float* o = out.data + first * out.cs;
      const float* r = res ? res + first * rcs : nullptr;
      if constexpr (std::is_same_v<D, float>)
        GemmAny(buf, mcs, cin, cp, o, out.cs, r, rcs, n);
      else
        GemmRun(buf, ccs, (cin + 1) / 2, cp.weightPairs, cp, o, out.cs, r, rcs, n);
    };
    for (int oy = 0; oy < out.h; ++oy) {
      const DwRows r = RowsFor(in, out.w, dp, oy, zeroRow);
      for (int ox = 0; ox < out.w; ox += tile) {
        const int n = std::min(tile, out.w - ox);
        span(in, dp, r.rows, mcs, ox, n, r.x0, r.x1, values + size_t(held) * mcs, mcs);
        held += n;
        const int p = held / 6 * 6;
        if (p > 0) gemm(p);
        std::copy(buf + size_t(p) * ccs, buf + size_t(held) * ccs, buf);
        first += size_t(p);
        held -= p;
      }
    }
    gemm(held);
  }

  // ---- max pooling ----
  static void MaxPool(const TensorView& in, const TensorView& out, int k, int s, int padTop,
                      int padLeft) {
    for (int oy = 0; oy < out.h; ++oy)
      for (int ox = 0; ox < out.w; ++ox) {
        float* o = out.data + (size_t(oy) * out.w + ox) * out.cs;
        const int iy0 = oy * s - padTop, ix0 = ox * s - padLeft;
        if (k == 2 && iy0 >= 0 && ix0 >= 0 && iy0 + 1 < in.h && ix0 + 1 < in.w) {
          // The usual case: a whole 2 x 2 window inside, no branches.
          const float* a = in.data + (size_t(iy0) * in.w + ix0) * in.cs;
          const float* b = a + size_t(in.w) * in.cs;
          const int both = std::min(in.cs, out.cs);
          int c = 0;
          if constexpr (O::kWide) {   // 16 channels a vector while there are
            using W = typename O::Wide;
            for (; c + 16 <= both; c += 16)
              W::Store(o + c, W::Max(W::Max(W::Load(a + c), W::Load(a + in.cs + c)),
                                     W::Max(W::Load(b + c), W::Load(b + in.cs + c))));
          }
          for (; c < both; c += 8)
            O::Store(o + c, O::Max(O::Max(O::Load(a + c), O::Load(a + in.cs + c)),
                                   O::Max(O::Load(b + c), O::Load(b + in.cs + c))));
          for (; c < out.cs; c += 8) O::Store(o + c, O::Zero());
          continue;
        }
        for (int c = 0; c < out.cs; c += 8) {
          V m = O::Set1(-3.0e38f);
          bool any = false;
          for (int ky = 0; ky < k; ++ky) {
            int iy = iy0 + ky;
            if (iy < 0 || iy >= in.h) continue;
            for (int kx = 0; kx < k; ++kx) {
              int ix = ix0 + kx;
              if (ix < 0 || ix >= in.w) continue;
              any = true;
              V x = c < in.cs ? O::Load(in.data + (size_t(iy) * in.w + ix) * in.cs + c) : O::Zero();
              m = O::Max(m, x);
            }
          }
          O::Store(o + c, any ? m : O::Zero());
        }
      }
  }

  // ---- elementwise add ----
  static void Add(const TensorView& a, const TensorView& b, const TensorView& out, bool relu) {
    const size_t n = size_t(out.h) * out.w;
    for (size_t i = 0; i < n; ++i) {
      const float* pa = a.data + i * a.cs;
      const float* pb = b.data + i * b.cs;
      float* po = out.data + i * out.cs;
      for (int c = 0; c < out.cs; c += 8) {
        V x = c < a.cs ? O::Load(pa + c) : O::Zero();
        if (c < b.cs) x = O::Add(x, O::Load(pb + c));
        if (relu) x = O::Max(x, O::Zero());
        O::Store(po + c, x);
      }
    }
  }

  // ---- one row of a bilinear upsampling, plus an addend ----
  // The four taps in the order of a scalar blend, a * w00 + c * w10 +
  // b * w01 + d * w11, in fused multiply-adds; every set computes the same.
  template <class W>
  OV_KERNEL_INLINE static void BlendGroup(const ResizeRowParams& r, const float* a,
                                          const float* b, const float* c, const float* d,
                                          const float* e, const float* wt, float* o, int ch) {
    typename W::V v = W::Zero();
    if (ch < std::min(r.ics, r.ocs)) {
      v = W::Mul(W::Load(a + ch), W::Set1(wt[0]));
      v = W::Fma(W::Load(c + ch), W::Set1(wt[1]), v);
      v = W::Fma(W::Load(b + ch), W::Set1(wt[2]), v);
      v = W::Fma(W::Load(d + ch), W::Set1(wt[3]), v);
    }
    if (e && ch < r.acs) v = W::Add(v, W::Load(e + ch));
    if (r.relu) v = W::Max(v, W::Zero());
    W::Store(o + ch, v);
  }

  static void ResizeRow(const ResizeRowParams& r) {
    const int blended = std::min(r.ics, r.ocs);
    // A 16-lane group must not straddle the end of the blended channels or
    // of the addend's.
    auto whole = [&](int ch) {
      return (ch + 16 <= blended || ch >= blended) && (!r.add || ch + 16 <= r.acs || ch >= r.acs);
    };
    const float ty = r.ty;
    for (int x = 0; x < r.n; ++x) {
      const float tx = r.tx[x];
      const float wt[4] = {(1 - ty) * (1 - tx), ty * (1 - tx), (1 - ty) * tx, ty * tx};
      const float* a = r.lo + size_t(r.x0[x]) * size_t(r.ics);
      const float* b = r.lo + size_t(r.x1[x]) * size_t(r.ics);
      const float* c = r.hi + size_t(r.x0[x]) * size_t(r.ics);
      const float* d = r.hi + size_t(r.x1[x]) * size_t(r.ics);
      const float* e = r.add ? r.add + size_t(x) * size_t(r.acs) : nullptr;
      float* o = r.out + size_t(x) * size_t(r.ocs);
      int ch = 0;
      if constexpr (O::kWide)
        for (; ch + 16 <= r.ocs && whole(ch); ch += 16)
          BlendGroup<typename O::Wide>(r, a, b, c, d, e, wt, o, ch);
      for (; ch < r.ocs; ch += 8) BlendGroup<O>(r, a, b, c, d, e, wt, o, ch);
    }
  }

  static KernelSet Make(const char* name) {
    return KernelSet{name, &Conv, &Depthwise, &DepthwiseConv, &MaxPool, &Add, &ResizeRow};
  }
};

}  // namespace
}  // namespace ov::detector
