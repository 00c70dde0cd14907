// detector/network_rows: the row geometry of the layers, which planning and
// running share. Which input rows a band of output rows reads (windows on
// the grid a padded input would give, see PadBefore), and the schedule of a
// chain of layers run a band of rows at a time. The plan dry-runs the
// schedule to size the chain's rings; the run follows the same schedule, so
// a chain whose dry run finished never stalls.
#pragma once

#include <algorithm>
#include <cmath>

#include "detector/network.h"

namespace ov::detector {

// TFLite's SAME padding (total / 2 before), worked out for the input
// rounded up to a multiple of the stride. On such inputs this is TFLite's
// rule; on others (the frame is not padded to the network's size multiple)
// the windows stay on the grid that the padded input would give, which is
// the grid the anchors assume, and the rows and columns past the picture
// read as zero.
inline int PadBefore(int in, int out, int k, int stride, bool same) {
  if (!same) return 0;
  in = (in + stride - 1) / stride * stride;
  int total = std::max((out - 1) * stride + k - in, 0);
  return total / 2;
}

// TFLite's bilinear resize (reference kernel), for the 2x upsampling of the
// full-range model's feature pyramid: the positions along one axis.
struct ResizeAxis {
  float scale;
  bool halfPixel;
  int size;   // input size along this axis
  ResizeAxis(int in, int factor, bool alignCorners, bool half)
      : scale((alignCorners && in * factor > 1) ? float(in - 1) / float(in * factor - 1)
                                                 : 1.0f / float(factor)),
        halfPixel(half),
        size(in) {}
  // The two input positions output position v blends, and the weight of hi.
  void At(int v, int* lo, int* hi, float* t) const {
    const float x = halfPixel ? (float(v) + 0.5f) * scale - 0.5f : float(v) * scale;
    *lo = std::max(int(std::floor(x)), 0);
    *hi = std::min(int(std::ceil(x)), size - 1);
    *t = x - float(*lo);
  }
};

// The output a layer of a chain adds per round, in floats, and so the rows
// of a band of tensor v.
constexpr int kBandFloats = 1 << 15;
inline int BandRows(const TensorView& v) {
  return std::max(1, kBandFloats / std::max(1, v.w * v.cs));
}

template <class RunFn, class MoveFn>
bool Network::ScheduleChain(const Plan& plan, size_t a, size_t b, RunFn run, MoveFn move) const {
  // Rounds in which every layer makes the rows its inputs allow, a band at a
  // time, so that each layer reads what was just written.
  int done[kMaxChain] = {};
  RingBases rings;
  for (size_t j = a; j <= b; ++j) {
    const int t = Root(layers_[j].out);
    if (plan.ringRows[size_t(t)] > 0) {
      rings.tensor[rings.n] = t;
      rings.base[rings.n++] = 0;
    }
  }
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t j = a; j <= b; ++j) {
      const int at = done[j - a], t = Root(layers_[j].out);
      int y = BandEnd(plan, a, j, done);
      const int ring = plan.ringRows[size_t(t)];
      if (ring > 0 && y > at) {
        int* base = &rings.base[rings.IndexOf(t)];   // every ring of the chain is listed
        if (y - *base > ring) {
          // Full: the rows a reader still needs go to the ring's start.
          const int keep = FirstRowKept(plan, a, b, j, done, t, at);
          if (keep > *base) {
            move(t, keep - *base, 0, at - keep);
            *base = keep;
          }
          y = std::min(y, *base + ring);
        }
      }
      if (y > at) {
        run(j, at, y, rings);
        done[j - a] = y;
        progress = true;
      }
    }
  }
  for (size_t j = a; j <= b; ++j)
    if (done[j - a] < plan.views[size_t(Root(layers_[j].out))].h) return false;
  return true;
}

}  // namespace ov::detector
