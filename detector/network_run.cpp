// detector/network_run: running a planned Network on an arena. Layers run
// whole, or as the chains of the plan a band of rows at a time
// (network_rows.h); each band goes to the kernel set with its padding, its
// rows found wherever they stand (ring tensors included). The bilinear
// upsampling's geometry is worked out here, the kernels do its channels.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "detector/network_rows.h"

namespace ov::detector {
namespace {

// Output rows [row0, row1) of the upsampling, plus the addend's rows (from
// row0) when given. Cheap next to the convolutions. The output may be cut
// short of in x factor (to meet a level of odd size): the rows it keeps are
// those of the whole upsampled map.
void ResizeBilinear(const KernelSet& k, const TensorView& in, const TensorView& out,
                    const TensorView* addend, bool relu, int factor, bool alignCorners,
                    bool halfPixel, int row0, int row1) {
  const ResizeAxis ay(in.h, factor, alignCorners, halfPixel);
  const ResizeAxis ax(in.w, factor, alignCorners, halfPixel);
  // The columns' taps, worked out once for all rows (in chunks of columns,
  // one chunk for any width the plug-in offers).
  constexpr int kChunk = 512;
  int cx0[kChunk], cx1[kChunk];
  float ctx[kChunk];
  const size_t inRow = size_t(in.w) * size_t(in.cs), outRow = size_t(out.w) * size_t(out.cs);
  for (int xc = 0; xc < out.w; xc += kChunk) {
    const int nx = std::min(kChunk, out.w - xc);
    for (int i = 0; i < nx; ++i) ax.At(xc + i, &cx0[i], &cx1[i], &ctx[i]);
    for (int y = row0; y < row1; ++y) {
      int y0, y1;
      ResizeRowParams r;
      ay.At(y, &y0, &y1, &r.ty);
      r.lo = in.data + size_t(y0) * inRow;
      r.hi = in.data + size_t(y1) * inRow;
      r.x0 = cx0;
      r.x1 = cx1;
      r.tx = ctx;
      r.n = nx;
      r.ics = in.cs;
      if (addend) {
        r.add = addend->data +
                (size_t(y - row0) * size_t(addend->w) + size_t(xc)) * size_t(addend->cs);
        r.acs = addend->cs;
      }
      r.out = out.data + size_t(y) * outRow + size_t(xc) * size_t(out.cs);
      r.ocs = out.cs;
      r.relu = relu;
      k.resizeRow(r);
    }
  }
}

}  // namespace

void Network::Run(const Plan& plan, float* arena, const KernelSet& k,
                  std::vector<LayerTime>* times) const {
  if (times) {
    static const char* const kNames[] = {"conv", "depthwise", "maxpool", "resize", "add",
                                                 "dw+conv"};
    times->clear();
    for (const Layer& l : layers_) {
      const TensorView& out = plan.views[size_t(Root(l.out))];
      const TensorView& in = plan.views[size_t(Root(l.in))];
      const char* name = l.kind == Kind::kResize && l.in2 >= 0 ? "resize+add" : kNames[int(l.kind)];
      times->push_back(LayerTime{name, l.windowK(), out.h, out.w, in.c, out.c, 0.0});
    }
  }
  RunLayers(plan, arena, k, 0, layers_.size(), times);
}

void Network::RunBatch(const Plan& plan, float* const* arenas, int count,
                       const KernelSet& k) const {
  // From the first layer (a chain's start) that reads a map of at most
  // kBatchPixels pixels: the 12 x 12 level of a 96 x 96 face crop and below,
  // where the layers' weights outweigh their maps.
  constexpr int kBatchPixels = 256;
  size_t split = 0;
  while (split < layers_.size()) {
    const TensorView& in = plan.views[size_t(Root(layers_[split].in))];
    if (in.h * in.w <= kBatchPixels) break;
    split = size_t(plan.chainEnd[split]) + 1;
  }
  for (int i = 0; i < count; ++i) RunLayers(plan, arenas[i], k, 0, split, nullptr);
  for (size_t a = split; a < layers_.size();) {
    const size_t b = size_t(plan.chainEnd[a]) + 1;
    for (int i = 0; i < count; ++i) RunLayers(plan, arenas[i], k, a, b, nullptr);
    a = b;
  }
}

void Network::RunLayers(const Plan& plan, float* arena, const KernelSet& k, size_t first,
                        size_t last, std::vector<LayerTime>* times) const {
  if (first == 0)
    std::fill(arena + plan.zeroOffset, arena + plan.zeroOffset + plan.zeroFloats, 0.0f);
  const float* zeroRow = arena + plan.zeroOffset;
  const RingBases none;
  auto runRows = [&](size_t i, int y0, int y1, const RingBases& rings) {
    const auto start = std::chrono::steady_clock::now();
    RunRows(layers_[i], plan, arena, k, zeroRow, y0, y1, rings);
    if (times)
      (*times)[i].ms +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  auto moveRows = [&](int t, int from, int to, int rows) {
    const TensorView v = View(plan, arena, t);
    const size_t row = size_t(v.w) * size_t(v.cs);
    std::memmove(v.data + size_t(to) * row, v.data + size_t(from) * row,
                 size_t(rows) * row * sizeof(float));
  };
  for (size_t a = first; a < last;) {
    const size_t b = size_t(plan.chainEnd[a]);
    if (b == a) {
      runRows(a, 0, plan.views[size_t(Root(layers_[a].out))].h, none);
    } else {
      // The plan's dry run of this same schedule finished, so this one does.
      ScheduleChain(plan, a, b, runRows, moveRows);
    }
    a = b + 1;
  }
}

void Network::RunRows(const Layer& l, const Plan& plan, float* arena, const KernelSet& k,
                      const float* zeroRow, int y0, int y1, const RingBases& rings) const {
  const TensorView& in = plan.views[size_t(Root(l.in))];
  const TensorView& out = plan.views[size_t(Root(l.out))];
  const TensorView outRows = Rows(plan, arena, l.out, y0, y1, rings);
  // A windowed layer on rows [y0, y1) is the same layer on the input rows
  // under them, with the top padding only where row 0 is in the window.
  const int ws = l.windowStride();
  const int padTop = l.WindowPad(in.h, out.h), padLeft = l.WindowPad(in.w, out.w);
  const int iy0 = std::max(0, y0 * ws - padTop);
  const int padTopRows = std::max(0, padTop - y0 * ws);
  const int iy1 = std::max(iy0, RowsNeeded(l, plan, l.in, y1));
  const TensorView inRows = Rows(plan, arena, l.in, iy0, iy1, rings);
  // The residual added to a convolution's output (or the addend of an
  // upsampling), when the layer has one.
  TensorView residualRows;
  const TensorView* residual = nullptr;
  if (l.in2 >= 0 &&
      (l.kind == Kind::kConv || l.kind == Kind::kDepthwiseConv || l.kind == Kind::kResize)) {
    residualRows = Rows(plan, arena, l.in2, y0, y1, rings);
    residual = &residualRows;
  }
  switch (l.kind) {
    case Kind::kConv:
      k.conv(inRows, outRows, l.ConvParamsFor(out.cs, padTopRows, padLeft), residual);
      break;
    case Kind::kDepthwiseConv:   // the window is the depthwise one; the 1x1 has no padding
      k.depthwiseConv(inRows, outRows, l.DepthwiseParamsFor(padTopRows, padLeft),
                      l.ConvParamsFor(out.cs, 0, 0), residual, zeroRow);
      break;
    case Kind::kDepthwise:
      k.depthwise(inRows, outRows, l.DepthwiseParamsFor(padTopRows, padLeft), zeroRow);
      break;
    case Kind::kMaxPool:
      k.maxPool(inRows, outRows, l.k, l.stride, padTopRows, padLeft);
      break;
    case Kind::kResize:   // reads rows anywhere: never on a ring
      ResizeBilinear(k, View(plan, arena, l.in), View(plan, arena, l.out), residual, l.relu,
                     l.factor, l.alignCorners, l.halfPixel, y0, y1);
      break;
    case Kind::kAdd: {
      TensorView b{};
      if (l.in2 >= 0) b = Rows(plan, arena, l.in2, y0, y1, rings);
      k.add(Rows(plan, arena, l.in, y0, y1, rings), b, outRows, l.relu);
      break;
    }
  }
}

ConvParams Network::Layer::ConvParamsFor(int coutPad, int padTop, int padLeft) const {
  ConvParams p;
  p.weights = w.data();
  p.bias = b.data();
  p.k = k;
  p.stride = stride;
  p.padTop = padTop;
  p.padLeft = padLeft;
  p.cinW = cinW;
  p.coutPad = coutPad;
  p.relu = relu;
  if (!wPairs.empty()) p.weightPairs = wPairs.data();
  if (!wQuads.quads.empty()) {
    p.weightQuads = wQuads.quads.data();
    p.quadScales = wQuads.scales.data();
    p.quadOffsets = wQuads.offsets.data();
  }
  return p;
}

DepthwiseParams Network::Layer::DepthwiseParamsFor(int padTop, int padLeft) const {
  const bool fused = kind == Kind::kDepthwiseConv;
  DepthwiseParams p;
  p.weights = fused ? dwW.data() : w.data();
  p.bias = fused ? dwB.data() : b.data();
  p.k = fused ? dwK : k;
  p.stride = fused ? dwStride : stride;
  p.padTop = padTop;
  p.padLeft = padLeft;
  p.relu = fused ? dwRelu : relu;
  return p;
}

TensorView Network::Rows(const Plan& plan, float* arena, int t, int r0, int r1,
                         const RingBases& rings) const {
  TensorView v = View(plan, arena, t);
  const int base = plan.ringRows[size_t(Root(t))] > 0 ? rings.Of(Root(t)) : 0;
  v.data += size_t(r0 - base) * size_t(v.w) * size_t(v.cs);
  v.h = r1 - r0;
  return v;
}

TensorView Network::View(const Plan& plan, float* arena, int t) const {
  TensorView v = plan.views[size_t(t)];
  v.data = arena + plan.offsets[size_t(t)];
  return v;
}

}  // namespace ov::detector
