// detector/kernels_pool: max pooling (outside pixels ignored, the usual 2 x 2
// window inside the picture without branches).
#pragma once

#include <algorithm>

#include "detector/kernels_common.h"

namespace ov::detector {
namespace {

// Takes the maximum over a k x k window for each output pixel, channel by channel, in vectors of 8
// floats. A 2 x 2 window wholly inside the input goes through a direct four-load path; other
// windows go through a loop that tests each tap's position. Both paths write zero to output
// channels past the input's.
template <class O>
struct PoolKernels {
  using V = typename O::V;

  static void MaxPool(const TensorView& in, const TensorView& out, int k, int s, int padTop,
                      int padLeft) {
    for (int oy = 0; oy < out.h; ++oy)
      for (int ox = 0; ox < out.w; ++ox) {
        float* o = out.data + (size_t(oy) * out.w + ox) * out.cs;
        // The window's top left input pixel, negative under padding: oy = 0 with padTop = 1 and s
        // = 2 gives row -1.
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
          // Takes up where the 16-channel loop stopped: with 24 shared channels, that loop does 0
          // to 15 and this one 16 to 23.
          for (; c < both; c += 8)
            O::Store(o + c, O::Max(O::Max(O::Load(a + c), O::Load(a + in.cs + c)),
                                   O::Max(O::Load(b + c), O::Load(b + in.cs + c))));
          for (; c < out.cs; c += 8) O::Store(o + c, O::Zero());
          continue;
        }
        for (int c = 0; c < out.cs; c += 8) {
          // Starts far below zero, since starting from zero would lose the maximum of an
          // all-negative window.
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
          // A window with no pixel inside the input gives zero, not the starting value.
          O::Store(o + c, any ? m : O::Zero());
        }
      }
  }
};

}  // namespace
}  // namespace ov::detector
