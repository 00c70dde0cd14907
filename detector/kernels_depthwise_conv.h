// detector/kernels_depthwise_conv: a depthwise convolution straight into the
// 1x1 convolution after it, the network's most common layer: the depthwise
// spans (kernels_depthwise.h) handed to the matrix product (kernels_gemm.h)
// while they are still in the L1 cache.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "detector/kernels_common.h"
#include "detector/kernels_depthwise.h"
#include "detector/kernels_gemm.h"

namespace ov::detector {
namespace {

template <class O>
struct DepthwiseConvKernels {
  using Dw = DepthwiseKernels<O>;
  using Gemm = GemmKernels<O>;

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
    // (Sets with byte products too take those where they pay: from floats.)
    bool quads = false;
    if constexpr (O::kQuads) quads = QuadGemm<O>::Takes(cp, std::min(in.c, cp.cinW));
    if constexpr (O::kPairs)
      if (cp.weightPairs && !quads) {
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
    const int tile = Dw::SpanPixels(mcs, dp.stride);
    // A span is at most max(1536, 6 * mcs) values; five pixels carried over.
    alignas(64) Cell buf[11 * kMaxFusedChannels / kPerCell];
    D* const values = reinterpret_cast<D*>(buf);   // written by vector stores only
    const typename Dw::template SpanFn<D> span = Dw::template SpanFor<D>(dp);
    const int cin = std::min(in.c, cp.cinW);
    const float* res = residual ? residual->data : nullptr;
    const int rcs = residual ? residual->cs : 0;
    size_t first = 0;   // output pixel of buf[0]
    int held = 0;       // pixels in buf
    auto gemm = [&](int n) {   // the first n pixels of buf
      float* o = out.data + first * out.cs;
      const float* r = res ? res + first * rcs : nullptr;
      if constexpr (std::is_same_v<D, float>)
        Gemm::GemmAny(buf, mcs, cin, cp, o, out.cs, r, rcs, n);
      else
        Gemm::GemmRun(buf, ccs, (cin + 1) / 2, cp.weightPairs, cp, o, out.cs, r, rcs, n);
    };
    for (int oy = 0; oy < out.h; ++oy) {
      const typename Dw::DwRows r = Dw::RowsFor(in, out.w, dp, oy, zeroRow);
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
};

}  // namespace
}  // namespace ov::detector
