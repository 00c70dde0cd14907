// detector/kernels_depthwise: the KxK depthwise convolution, a span of output
// pixels at a time with each channel group's weights in registers, the
// usual windows (3 x 3 and 5 x 5, stride 1 or 2) unrolled. The spans also
// feed the fused depthwise + 1x1 layer (kernels_depthwise_conv.h), so they
// can write bfloat16 halves as well as floats.
#pragma once

#include <algorithm>
#include <cstdint>

#include "detector/kernels_common.h"

namespace ov::detector {
namespace {

template <class O>
struct DepthwiseKernels {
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
};

}  // namespace
}  // namespace ov::detector
