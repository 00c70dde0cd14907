// detector/kernels_conv: the KxK convolution (any stride, SAME or VALID
// through the caller's padding), and the entry that sends 1x1 layers to the
// matrix product. Windows that fit a small patch are gathered and multiplied
// as a 1x1 product (kernels_gemm.h); wider ones, and the picture's three
// packed channels, are read in place.
#pragma once

#include <algorithm>

#include "detector/kernels_common.h"
#include "detector/kernels_gemm.h"

namespace ov::detector {
namespace {

template <class O>
struct ConvKernels {
  using Gemm = GemmKernels<O>;

  // Through patches: the window of each output pixel is gathered into a
  // small patch (zero outside the picture and for channels the input lacks),
  // laid out like the weights [ky][kx][cinW], so the patch times the weights
  // is the 1x1 matrix product with k * k * cinW inputs.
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
          Gemm::template GemmPixels<kPatchPixels>(patch, kk, kk, cp.weights, cp.coutPad, cp.bias,
                                                  cp.relu, o, out.cs, r, rcs);
        } else {
          for (int p = 0; p < np; ++p)
            Gemm::template GemmPixels<1>(patch + size_t(p) * kk, kk, kk, cp.weights, cp.coutPad,
                                         cp.bias, cp.relu, o + size_t(p) * out.cs, out.cs,
                                         r ? r + size_t(p) * rcs : nullptr, rcs);
        }
      }
    }
  }

  // Direct, for windows too wide for a patch and for the picture's three
  // channels.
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
      Gemm::Conv1x1(in, out, cp, residual);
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
};

}  // namespace
}  // namespace ov::detector
