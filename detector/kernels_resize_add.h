// detector/kernels_resize_add: the elementwise layers: the ADD of two
// tensors, and one row of the 2x bilinear upsampling with the ADD that
// reads it (the row's geometry is the network's, see network_rows.h).
#pragma once

#include <algorithm>

#include "detector/kernels_common.h"

namespace ov::detector {
namespace {

template <class O>
struct ResizeAddKernels {
  using V = typename O::V;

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

  // One row of a bilinear upsampling, plus an addend.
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
};

}  // namespace
}  // namespace ov::detector
