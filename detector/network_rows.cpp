// Which rows of its inputs a layer reads, and a chain's next band. See
// network_rows.h.
#include "detector/network_rows.h"

namespace ov::detector {

int Network::Layer::WindowPad(int inSize, int outSize) const {
  return PadBefore(inSize, outSize, windowK(), windowStride(), windowSame());
}

// An upsampling gets plain y here, which is no bound on the rows it reads; RingCandidates gives no
// ring to a tensor an upsampling reads, so FirstRowKept never relies on it.
int Network::FirstRowNeeded(const Layer& l, const Plan& plan, int t, int y) const {
  t = Root(t);
  if (t != Root(l.in) || l.kind == Kind::kAdd || l.kind == Kind::kResize) return y;
  const TensorView& in = plan.views[size_t(t)];
  const TensorView& out = plan.views[size_t(Root(l.out))];
  return std::max(0, y * l.windowStride() - l.WindowPad(in.h, out.h));
}

// Counts from row 0, for output rows [0, y). A 3x3 SAME window of stride 2 over 16 rows has no top
// padding, so y = 3 needs 2 * 2 + 3 = 7 rows; y = 8 gives 17, cut to 16.
int Network::RowsNeeded(const Layer& l, const Plan& plan, int t, int y) const {
  if (y <= 0) return 0;
  t = Root(t);
  const TensorView& in = plan.views[size_t(t)];
  const TensorView& out = plan.views[size_t(Root(l.out))];
  if (t != Root(l.in) || l.kind == Kind::kAdd) return y;   // residual or sum: row for row
  if (l.kind == Kind::kResize) {
    int lo, hi;
    float w;
    ResizeAxis(in.h, l.factor, l.alignCorners, l.halfPixel).At(y - 1, &lo, &hi, &w);
    return std::max(lo, hi) + 1;
  }
  const int padTop = l.WindowPad(in.h, out.h);
  return std::min(in.h, std::max(0, (y - 1) * l.windowStride() - padTop + l.windowK()));
}

// The band shrinks from its full size until both inputs have the rows it reads; returning done[j -
// a] itself makes layer j wait this round.
int Network::BandEnd(const Plan& plan, size_t a, size_t j, const int* done) const {
  const Layer& l = layers_[j];
  // Rows of tensor t made so far: all of it when made before the chain.
  auto available = [&](int t) {
    if (t < 0) return 0;
    t = Root(t);
    for (size_t q = a; q < j; ++q)
      if (Root(layers_[q].out) == t) return done[q - a];
    return plan.views[size_t(t)].h;
  };
  const TensorView& out = plan.views[size_t(Root(l.out))];
  const int at = done[j - a], in1 = available(l.in), in2 = available(l.in2);
  int y = std::min(out.h, at + BandRows(out));
  while (y > at && (RowsNeeded(l, plan, l.in, y) > in1 ||
                    (l.in2 >= 0 && RowsNeeded(l, plan, l.in2, y) > in2)))
    --y;
  return y;
}

// The search starts from at, the rows written so far, so the count of rows ScheduleChain moves is
// never negative.
int Network::FirstRowKept(const Plan& plan, size_t a, size_t b, size_t j, const int* done, int t,
                          int at) const {
  int keep = at;
  for (size_t q = j + 1; q <= b; ++q) {
    const Layer& r = layers_[q];
    // A reader with all its rows made holds nothing back.
    if (done[q - a] >= plan.views[size_t(Root(r.out))].h) continue;
    for (int in : {r.in, r.in2})
      if (in >= 0 && Root(in) == t) keep = std::min(keep, FirstRowNeeded(r, plan, in, done[q - a]));
  }
  return keep;
}

}  // namespace ov::detector
