// Building and running a Network. See network.h.
#include "detector/network.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include "detector/bf16.h"

namespace ov::detector {
namespace {

int RoundUp8(int c) { return (c + 7) & ~7; }

int OutSize(int in, int k, int stride, bool same) {
  return same ? (in + stride - 1) / stride : (in - k) / stride + 1;
}
// TFLite's SAME padding (total / 2 before), worked out for the input
// rounded up to a multiple of the stride. On such inputs this is TFLite's
// rule; on others (the frame is not padded to the network's size multiple)
// the windows stay on the grid that the padded input would give, which is
// the grid the anchors assume, and the rows and columns past the picture
// read as zero.
int PadBefore(int in, int out, int k, int stride, bool same) {
  if (!same) return 0;
  in = (in + stride - 1) / stride * stride;
  int total = std::max((out - 1) * stride + k - in, 0);
  return total / 2;
}

// TFLite's bilinear resize (reference kernel), for the 2x upsampling of the
// full-range model's feature pyramid. Cheap next to the convolutions. The
// output may be cut short of in x factor (to meet a level of odd size): the
// rows it keeps are those of the whole upsampled map.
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

// Output rows [row0, row1), plus the addend's rows (from row0) when given.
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

// Chains: a chain starts at a layer whose output has at least kChainPixels
// pixels (too big to stay in a core's cache), and the next layer joins it
// when it reads such a large tensor made inside the chain; at most
// Network::kMaxChain layers, which bounds the extra memory of the longer
// lifetimes. kBandFloats: the output a layer adds
// per round. (Measured: on a Zen 4, with 1 MB of L2 cache a core, chains
// paid off from the 192 x 320 layers of a 640 x 360 frame up; on a Sapphire
// Rapids server, with 2 MB, the 120 x 160 layers of a 320 x 240 frame,
// whose tensors are just too big for it, gained a twentieth of the network
// too.)
constexpr size_t kChainPixels = size_t(1) << 14;
constexpr int kBandFloats = 1 << 15;

}  // namespace

int Network::Root(int t) const {
  while (t >= 0 && tensors_[size_t(t)].alias >= 0) t = tensors_[size_t(t)].alias;
  return t;
}

bool Network::Build(const TfModel& m, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  *this = Network{};
  const int nt = int(m.tensors.size());
  tensors_.resize(size_t(nt));
  auto tensor = [&](int t) -> const TfTensor& { return m.tensors[size_t(t)]; };
  auto isConst = [&](int t) { return t >= 0 && !tensor(t).data.empty(); };
  auto isActivation = [&](int t) {
    return t >= 0 && tensor(t).data.empty() && tensor(t).intData.empty() &&
           tensor(t).shape.size() == 4 && tensor(t).shape[0] == 1;
  };
  std::vector<bool> ready(size_t(nt), false);

  if (m.inputs.size() != 1 || !isActivation(m.inputs[0])) return fail("expected one NHWC input");
  input_ = m.inputs[0];
  {
    const auto& s = tensor(input_).shape;
    if (s[3] != 3 || s[1] < 16 || s[2] < 16 || s[1] > 4096 || s[2] > 4096)
      return fail("expected an RGB input");
    designH_ = s[1];
    designW_ = s[2];
    tensors_[size_t(input_)] = Tensor{3, 3, -1};
    ready[size_t(input_)] = true;
  }

  std::map<int, int> reshapeOf;              // reshape output -> its input
  std::map<int, std::vector<int>> concatOf;  // concatenation output -> inputs

  for (const TfOp& op : m.ops) {
    auto in = [&](size_t i) { return i < op.inputs.size() ? op.inputs[i] : -1; };
    if (op.outputs.size() != 1) return fail("expected one output per operator");
    const int out = op.outputs[0];
    if (out < 0 || ready[size_t(out)] || !tensor(out).data.empty())
      return fail("operator output written twice");
    Layer L;
    L.out = out;
    L.in = in(0);
    L.relu = op.activation == Activation::kRelu;
    if (op.type == OpType::kReshape) {
      if (L.in < 0 || !ready[size_t(L.in)]) return fail("reshape of an unknown tensor");
      reshapeOf[out] = L.in;
      ready[size_t(out)] = true;
      continue;
    }
    if (op.type == OpType::kConcatenation) {
      for (int t : op.inputs)
        if (t < 0 || !ready[size_t(t)]) return fail("concatenation of an unknown tensor");
      concatOf[out] = op.inputs;
      ready[size_t(out)] = true;
      continue;
    }
    if (!isActivation(L.in) || !ready[size_t(L.in)]) return fail("operator input not computed");
    if (!isActivation(out)) return fail("operator output is not NHWC");
    const Tensor src = tensors_[size_t(L.in)];
    const int outC = tensor(out).shape[3];
    if (outC < 1 || outC > 4096) return fail("bad channel count");
    Tensor dst{outC, RoundUp8(outC), -1};

    switch (op.type) {
      case OpType::kConv2D:
      case OpType::kDepthwiseConv2D: {
        const bool dw = op.type == OpType::kDepthwiseConv2D;
        const int wt = in(1), bt = in(2);
        if (!isConst(wt) || tensor(wt).shape.size() != 4) return fail("convolution without weights");
        const auto& ws = tensor(wt).shape;   // conv: O H W I, depthwise: 1 H W C
        if (ws[1] != ws[2] || ws[1] < 1 || ws[1] > 7 || op.strideW != op.strideH)
          return fail("unsupported kernel shape");
        L.kind = dw ? Kind::kDepthwise : Kind::kConv;
        L.k = ws[1];
        L.stride = op.strideH;
        L.same = op.paddingSame;
        const int cout = dw ? ws[3] : ws[0];
        if (cout != outC) return fail("weights do not match the output");
        if (bt >= 0 && (!isConst(bt) || tensor(bt).data.size() != size_t(cout)))
          return fail("bad bias");
        const int cp = RoundUp8(cout);
        L.cout = cout;
        L.b.assign(size_t(cp), 0.0f);
        if (bt >= 0) std::copy(tensor(bt).data.begin(), tensor(bt).data.end(), L.b.begin());
        const std::vector<float>& w = tensor(wt).data;
        const int kk = L.k * L.k;
        if (dw) {
          if (ws[0] != 1 || src.c != cout || src.cs != cp) return fail("bad depthwise shape");
          L.w.assign(size_t(kk) * cp, 0.0f);
          for (int t = 0; t < kk; ++t)
            for (int c = 0; c < cout; ++c) L.w[size_t(t) * cp + c] = w[size_t(t) * cout + c];
        } else {
          const int cin = ws[3];
          if (cin < src.c) return fail("convolution input has more channels than its weights");
          L.cinW = cin;
          L.w.assign(size_t(kk) * cin * cp, 0.0f);
          for (int o = 0; o < cout; ++o)
            for (int t = 0; t < kk; ++t)
              for (int i = 0; i < cin; ++i)
                L.w[(size_t(t) * cin + i) * cp + o] = w[(size_t(o) * kk + t) * cin + i];
          if (kk == 1) L.wPairs = PackBf16Pairs(L.w.data(), cin, cp);
        }
        break;
      }
      case OpType::kMaxPool2D:
        if (op.filterW != op.filterH || op.strideW != op.strideH || outC != src.c)
          return fail("unsupported pooling");
        L.kind = Kind::kMaxPool;
        L.k = op.filterH;
        L.stride = op.strideH;
        L.same = op.paddingSame;
        dst = Tensor{src.c, src.cs, -1};
        break;
      case OpType::kPad: {
        const int pt = in(1);
        if (pt < 0 || tensor(pt).intData.size() != 8) return fail("unsupported padding");
        const auto& p = tensor(pt).intData;
        for (int i = 0; i < 7; ++i)
          if (p[size_t(i)] != 0) return fail("only channel padding is supported");
        if (p[7] < 0 || src.c + p[7] != outC) return fail("bad channel padding");
        // A view: the padded channels read as zero everywhere.
        tensors_[size_t(out)] = Tensor{src.c, src.cs, L.in};
        ready[size_t(out)] = true;
        continue;
      }
      case OpType::kAdd:
      case OpType::kRelu: {
        L.kind = Kind::kAdd;
        if (op.type == OpType::kRelu) {
          L.relu = true;
          if (outC != src.c) return fail("bad relu");
          dst = Tensor{src.c, src.cs, -1};
          break;
        }
        L.in2 = in(1);
        if (!isActivation(L.in2) || !ready[size_t(L.in2)]) return fail("add of an unknown tensor");
        if (tensor(L.in).shape != tensor(L.in2).shape) return fail("add of different shapes");
        const Tensor& s2 = tensors_[size_t(L.in2)];
        dst = Tensor{std::max(src.c, s2.c), std::max(src.cs, s2.cs), -1};
        break;
      }
      case OpType::kResizeBilinear: {
        const auto& si = tensor(L.in).shape;
        const auto& so = tensor(out).shape;
        if (so[1] != 2 * si[1] || so[2] != 2 * si[2] || outC != src.c)
          return fail("only 2x bilinear upsampling is supported");
        L.kind = Kind::kResize;
        L.alignCorners = op.alignCorners;
        L.halfPixel = op.halfPixelCenters;
        dst = Tensor{src.c, src.cs, -1};
        break;
      }
      default:
        return fail("unsupported operator");
    }
    tensors_[size_t(out)] = dst;
    ready[size_t(out)] = true;
    layers_.push_back(std::move(L));
  }

  // Heads: follow each model output back through concatenation and reshape
  // to the convolution that computes it.
  if (m.outputs.size() != 2) return fail("expected two outputs");
  auto headTensors = [&](int t, std::vector<int>* list) {
    std::vector<int> parts = concatOf.count(t) ? concatOf[t] : std::vector<int>{t};
    for (int p : parts) {
      if (!reshapeOf.count(p)) return false;
      list->push_back(reshapeOf[p]);
    }
    return true;
  };
  std::vector<int> a, b;
  if (!headTensors(m.outputs[0], &a) || !headTensors(m.outputs[1], &b) || a.size() != b.size())
    return fail("unrecognised output heads");
  const bool aIsReg = tensor(m.outputs[0]).shape.back() == 16;
  const std::vector<int>& regs = aIsReg ? a : b;
  const std::vector<int>& clss = aIsReg ? b : a;
  for (size_t i = 0; i < regs.size(); ++i) {
    Head h;
    h.reg = regs[i];
    h.cls = clss[i];
    if (!isActivation(h.reg) || !isActivation(h.cls)) return fail("bad head");
    const auto& rs = tensor(h.reg).shape;
    const auto& cs = tensor(h.cls).shape;
    h.anchors = cs[3];
    if (rs[1] != cs[1] || rs[2] != cs[2] || rs[3] != 16 * cs[3] || rs[1] < 1 ||
        designH_ % rs[1] != 0 || designW_ % rs[2] != 0 || designH_ / rs[1] != designW_ / rs[2])
      return fail("bad head shapes");
    h.stride = designH_ / rs[1];
    heads_.push_back(h);
  }
  if (heads_.empty()) return fail("no heads");
  // The largest downsampling inside the network: on inputs that are a
  // multiple of it the upsampled pyramid levels meet their partners exactly.
  for (int t = 0; t < nt; ++t) {
    if (!ready[size_t(t)] || !isActivation(t)) continue;
    const auto& s = tensor(t).shape;
    if (s[1] < 1 || designH_ % s[1] != 0) return fail("odd feature map size");
    multiple_ = std::max(multiple_, designH_ / s[1]);
  }

  // Fusion: ReLU into the layer before it, then an ADD into the 1x1
  // convolution or the upsampling that feeds it (the fused layer runs where
  // the ADD was).
  auto consumers = [&](int t) {
    int n = 0;
    for (const Layer& l : layers_) {
      if (Root(l.in) == t) ++n;
      if (Root(l.in2) == t) ++n;
    }
    for (const Head& h : heads_) n += (h.cls == t) + (h.reg == t);
    return n;
  };
  for (size_t i = 0; i < layers_.size(); ++i) {
    const Layer& r = layers_[i];
    if (r.kind != Kind::kAdd || r.in2 >= 0 || !r.relu) continue;
    auto it = std::find_if(layers_.begin(), layers_.begin() + std::ptrdiff_t(i),
                           [&](const Layer& l) { return l.out == r.in; });
    if (it == layers_.begin() + std::ptrdiff_t(i)) continue;
    Layer& l = *it;
    if (l.relu || l.kind == Kind::kResize || l.kind == Kind::kMaxPool || consumers(l.out) != 1)
      continue;
    l.relu = true;
    tensors_[size_t(r.out)] = tensors_[size_t(l.out)];
    l.out = r.out;
    layers_.erase(layers_.begin() + std::ptrdiff_t(i));
    --i;
  }
  // An ADD of two tensors runs inside the layer that makes one of them (the
  // layer adds the other to its result, where the ADD was, the other being
  // made before it) when `takes(layer, other, sum)` allows; `takes` then
  // sets the sum's tensor up for the layer.
  auto foldAdds = [&](auto takes) {
    for (size_t i = 0; i < layers_.size(); ++i) {
      Layer& add = layers_[i];
      if (add.kind != Kind::kAdd || add.in2 < 0) continue;
      for (int side = 0; side < 2; ++side) {
        const int t = side ? add.in2 : add.in, other = side ? add.in : add.in2;
        auto it = std::find_if(layers_.begin(), layers_.begin() + std::ptrdiff_t(i),
                               [&](const Layer& l) { return l.out == t; });
        if (it == layers_.begin() + std::ptrdiff_t(i) || it->in2 >= 0 || consumers(t) != 1 ||
            !takes(*it, other, add.out))
          continue;
        Layer fused = std::move(*it);
        fused.in2 = other;
        fused.relu = add.relu;
        fused.out = add.out;
        const size_t producer = size_t(it - layers_.begin());
        layers_[i] = std::move(fused);
        layers_.erase(layers_.begin() + std::ptrdiff_t(producer));
        --i;
        break;
      }
    }
  };
  // Into a 1x1 convolution, as its residual.
  foldAdds([&](const Layer& conv, int other, int sum) {
    if (conv.kind != Kind::kConv || conv.k != 1 || conv.stride != 1 || conv.relu ||
        tensors_[size_t(Root(other))].cs > RoundUp8(conv.cout))
      return false;
    tensors_[size_t(sum)] = Tensor{conv.cout, RoundUp8(conv.cout), -1};
    return true;
  });
  // Into an upsampling, as its addend: the upsampled map never goes through
  // memory.
  foldAdds([](const Layer& l, int, int) { return l.kind == Kind::kResize; });
  // A depthwise layer whose only reader is a 1x1 convolution runs inside
  // it (kernels' depthwiseConv): its output never goes through memory.
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& conv = layers_[i];
    if (conv.kind != Kind::kConv || conv.k != 1 || conv.stride != 1) continue;
    const int t = Root(conv.in);
    auto it = std::find_if(layers_.begin(), layers_.begin() + std::ptrdiff_t(i),
                           [&](const Layer& l) { return l.out == t; });
    if (it == layers_.begin() + std::ptrdiff_t(i)) continue;
    const Layer& dw = *it;
    if (dw.kind != Kind::kDepthwise || consumers(t) != 1 ||
        tensors_[size_t(t)].cs > kMaxFusedChannels)
      continue;
    Layer fused = std::move(conv);
    fused.kind = Kind::kDepthwiseConv;
    fused.in = dw.in;
    fused.dwK = dw.k;
    fused.dwStride = dw.stride;
    fused.dwSame = dw.same;
    fused.dwRelu = dw.relu;
    fused.dwW = dw.w;
    fused.dwB = dw.b;
    layers_[i] = std::move(fused);
    layers_.erase(it);
    --i;
  }
  return true;
}

bool Network::MakePlan(int h, int w, Plan* plan, bool rings) const {
  plan->inH = h;
  plan->inW = w;
  plan->views.assign(tensors_.size(), TensorView{});
  plan->offsets.assign(tensors_.size(), 0);
  auto& v = plan->views;
  v[size_t(input_)] = TensorView{nullptr, h, w, 3, 3};
  size_t zero = 0;
  // An upsampled level meets a partner of odd size (the input was not a
  // multiple of the network's size multiple): the upsampling keeps just the
  // partner's rows and columns, when nothing else reads it.
  auto fitUpsampled = [&](int t, int toH, int toW) {
    t = Root(t);
    int readers = 0;
    const Layer* producer = nullptr;
    for (const Layer& q : layers_) {
      readers += (Root(q.in) == t) + (Root(q.in2) == t);
      if (q.out == t) producer = &q;
    }
    TensorView& tv = v[size_t(t)];
    if (!producer || producer->kind != Kind::kResize || readers != 1 || toH > tv.h ||
        toW > tv.w || toH <= tv.h - producer->factor || toW <= tv.w - producer->factor)
      return false;
    tv.h = toH;
    tv.w = toW;
    return true;
  };
  for (const Layer& l : layers_) {
    const TensorView& in = v[size_t(Root(l.in))];
    TensorView o{nullptr, 0, 0, tensors_[size_t(l.out)].c, tensors_[size_t(l.out)].cs};
    switch (l.kind) {
      case Kind::kConv:
      case Kind::kDepthwise:
      case Kind::kMaxPool:
        o.h = OutSize(in.h, l.k, l.stride, l.same);
        o.w = OutSize(in.w, l.k, l.stride, l.same);
        if (l.kind == Kind::kDepthwise) zero = std::max(zero, size_t(in.w) * size_t(in.cs));
        break;
      case Kind::kDepthwiseConv:
        o.h = OutSize(in.h, l.dwK, l.dwStride, l.dwSame);
        o.w = OutSize(in.w, l.dwK, l.dwStride, l.dwSame);
        zero = std::max(zero, size_t(in.w) * size_t(in.cs));
        break;
      case Kind::kResize:
        o.h = in.h * l.factor;
        o.w = in.w * l.factor;
        if (l.in2 >= 0) {   // with its ADD: cut to the partner's rows and columns
          const TensorView& partner = v[size_t(Root(l.in2))];
          if (partner.h > o.h || partner.w > o.w || partner.h <= o.h - l.factor ||
              partner.w <= o.w - l.factor)
            return false;
          o.h = partner.h;
          o.w = partner.w;
        }
        break;
      case Kind::kAdd: {
        const TensorView& in2 = v[size_t(Root(l.in2 >= 0 ? l.in2 : l.in))];
        if ((in2.h != in.h || in2.w != in.w) && !fitUpsampled(l.in, in2.h, in2.w))
          fitUpsampled(l.in2, in.h, in.w);
        o.h = in.h;
        o.w = in.w;
        break;
      }
    }
    if (l.in2 >= 0) {
      const TensorView& in2 = v[size_t(Root(l.in2))];
      if ((in2.h != o.h || in2.w != o.w) && !fitUpsampled(l.in2, o.h, o.w)) return false;
    }
    if (o.h < 1 || o.w < 1) return false;
    v[size_t(l.out)] = o;
  }
  for (size_t t = 0; t < tensors_.size(); ++t)
    if (tensors_[t].alias >= 0) v[t] = v[size_t(Root(int(t)))];

  // Arena: live ranges over the layer list, first-fit placement.
  const int n = int(layers_.size());
  std::vector<int> first(tensors_.size(), -2), last(tensors_.size(), -2);
  auto use = [&](int t, int at) {
    t = Root(t);
    if (t < 0) return;
    if (first[size_t(t)] == -2) first[size_t(t)] = at;
    last[size_t(t)] = std::max(last[size_t(t)], at);
  };
  use(input_, -1);
  for (int i = 0; i < n; ++i) {
    use(layers_[size_t(i)].in, i);
    use(layers_[size_t(i)].in2, i);
    use(layers_[size_t(i)].out, i);
  }
  plan->chainEnd.assign(size_t(n), 0);
  auto big = [&](int t) {
    const TensorView& tv = v[size_t(Root(t))];
    return size_t(tv.h) * size_t(tv.w) >= kChainPixels;
  };
  for (int a = 0; a < n;) {
    int b = a;
    auto readsBigFromChain = [&](int j) {
      for (int q = a; q < j; ++q) {
        const int t = Root(layers_[size_t(q)].out);
        if (big(t) && (Root(layers_[size_t(j)].in) == t || Root(layers_[size_t(j)].in2) == t))
          return true;
      }
      return false;
    };
    while (b + 1 < n && b + 1 - a < kMaxChain && big(layers_[size_t(a)].out) &&
           readsBigFromChain(b + 1))
      ++b;
    for (int i = a; i <= b; ++i) {
      plan->chainEnd[size_t(i)] = b;
      // A chain's layers run interleaved: nothing it reads or writes may be
      // reused before its last layer is done.
      for (int t : {layers_[size_t(i)].in, layers_[size_t(i)].in2, layers_[size_t(i)].out})
        if (t >= 0) last[size_t(Root(t))] = std::max(last[size_t(Root(t))], b);
    }
    a = b + 1;
  }
  for (const Head& hd : heads_) {
    use(hd.cls, n);
    use(hd.reg, n);
  }
  plan->ringRows.assign(tensors_.size(), 0);
  PlanChains(plan, rings);
  struct Block {
    size_t at, size;
    int t;
  };
  std::vector<Block> live;
  size_t top = 0;
  auto sizeOf = [&](int t) {
    const TensorView& tv = v[size_t(t)];
    const int rows = plan->ringRows[size_t(t)] > 0 ? plan->ringRows[size_t(t)] : tv.h;
    return (size_t(rows) * tv.w * tv.cs + 15) & ~size_t(15);
  };
  auto place = [&](int t) {
    size_t need = sizeOf(t), at = 0;
    std::sort(live.begin(), live.end(), [](const Block& x, const Block& y) { return x.at < y.at; });
    for (const Block& bl : live) {
      if (bl.at >= at + need) break;
      at = std::max(at, bl.at + bl.size);
    }
    live.push_back(Block{at, need, t});
    plan->offsets[size_t(t)] = at;
    top = std::max(top, at + need);
  };
  place(input_);
  for (int i = 0; i < n; ++i) {
    // Free what died before this layer; the output never shares with inputs.
    live.erase(std::remove_if(live.begin(), live.end(),
                              [&](const Block& bl) { return last[size_t(bl.t)] < i; }),
               live.end());
    place(Root(layers_[size_t(i)].out));
  }
  for (size_t t = 0; t < tensors_.size(); ++t)
    if (tensors_[t].alias >= 0) plan->offsets[t] = plan->offsets[size_t(Root(int(t)))];
  plan->zeroOffset = top;
  plan->zeroFloats = (zero + 15) & ~size_t(15);
  plan->arenaFloats = top + plan->zeroFloats;
  return true;
}

TensorView Network::View(const Plan& plan, float* arena, int t) const {
  TensorView v = plan.views[size_t(t)];
  v.data = arena + plan.offsets[size_t(t)];
  return v;
}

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
  const int k = l.windowK(), s = l.windowStride();
  const int padTop = PadBefore(in.h, out.h, k, s, l.windowSame());
  return std::min(in.h, std::max(0, (y - 1) * s - padTop + k));
}

TensorView Network::Rows(const Plan& plan, float* arena, int t, int r0, int r1,
                         const RingBases& rings) const {
  TensorView v = View(plan, arena, t);
  const int base = plan.ringRows[size_t(Root(t))] > 0 ? rings.Of(Root(t)) : 0;
  v.data += size_t(r0 - base) * size_t(v.w) * size_t(v.cs);
  v.h = r1 - r0;
  return v;
}

void Network::RunRows(const Layer& l, const Plan& plan, float* arena, const KernelSet& k,
                      const float* zeroRow, int y0, int y1, const RingBases& rings) const {
  const TensorView& in = plan.views[size_t(Root(l.in))];
  const TensorView& out = plan.views[size_t(Root(l.out))];
  const TensorView outRows = Rows(plan, arena, l.out, y0, y1, rings);
  // A windowed layer on rows [y0, y1) is the same layer on the input rows
  // under them, with the top padding only where row 0 is in the window.
  const int wk = l.windowK(), ws = l.windowStride();
  const int padTop = PadBefore(in.h, out.h, wk, ws, l.windowSame());
  const int padLeft = PadBefore(in.w, out.w, wk, ws, l.windowSame());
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
  // The kernels' parameters from a layer's weights and this band's padding.
  auto depthwise = [&](const std::vector<float>& w, const std::vector<float>& bias, int kk, int s,
                       bool relu) {
    DepthwiseParams p;
    p.weights = w.data();
    p.bias = bias.data();
    p.k = kk;
    p.stride = s;
    p.padTop = padTopRows;
    p.padLeft = padLeft;
    p.relu = relu;
    return p;
  };
  auto conv = [&](int top, int left) {
    ConvParams p;
    p.weights = l.w.data();
    p.bias = l.b.data();
    p.k = l.k;
    p.stride = l.stride;
    p.padTop = top;
    p.padLeft = left;
    p.cinW = l.cinW;
    p.coutPad = out.cs;
    p.relu = l.relu;
    if (!l.wPairs.empty()) p.weightPairs = l.wPairs.data();
    return p;
  };
  switch (l.kind) {
    case Kind::kConv:
      k.conv(inRows, outRows, conv(padTopRows, padLeft), residual);
      break;
    case Kind::kDepthwiseConv:   // the window is the depthwise one; the 1x1 has no padding
      k.depthwiseConv(inRows, outRows, depthwise(l.dwW, l.dwB, l.dwK, l.dwStride, l.dwRelu),
                      conv(0, 0), residual, zeroRow);
      break;
    case Kind::kDepthwise:
      k.depthwise(inRows, outRows, depthwise(l.w, l.b, l.k, l.stride, l.relu), zeroRow);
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

void Network::PlanChains(Plan* plan, bool useRings) const {
  const int n = int(layers_.size());
  // Rows are taken and written in bands by every kind but the upsampling,
  // which reads any row.
  auto banded = [](Kind k) { return k != Kind::kResize; };
  auto isHead = [&](int t) {
    for (const Head& h : heads_)
      if (Root(h.cls) == t || Root(h.reg) == t) return true;
    return false;
  };
  for (int a = 0; a < n; a = plan->chainEnd[size_t(a)] + 1) {
    const int b = plan->chainEnd[size_t(a)];
    if (b == a) continue;
    std::vector<int> rings;
    for (int j = a; j <= b; ++j) {
      const int t = Root(layers_[size_t(j)].out);
      if (!banded(layers_[size_t(j)].kind) || isHead(t) || t == input_) continue;
      int readers = 0;
      bool inside = true;
      for (int q = 0; q < n; ++q) {
        const Layer& r = layers_[size_t(q)];
        if (Root(r.in) != t && Root(r.in2) != t) continue;
        ++readers;
        inside = inside && q > j && q <= b && banded(r.kind);
      }
      if (readers > 0 && inside) rings.push_back(t);
    }
    if (!useRings) rings.clear();
    // A ring holds a few of its writer's bands and the rows its readers'
    // windows reach back; the dry run says whether that is enough, else
    // the rings grow until it is or they would hold the whole tensor.
    auto noRun = [](size_t, int, int, const RingBases&) {};
    auto noMove = [](int, int, int, int) {};
    for (int scale = 1;; scale *= 2) {
      bool any = false;
      for (int t : rings) {
        const TensorView& tv = plan->views[size_t(t)];
        const int band = std::max(1, kBandFloats / std::max(1, tv.w * tv.cs));
        const int rows = scale * (2 * band + 8);
        plan->ringRows[size_t(t)] = rows < tv.h ? rows : 0;
        any = any || rows < tv.h;
      }
      if (ScheduleChain(*plan, size_t(a), size_t(b), noRun, noMove)) break;
      if (!any) {   // never expected: the layers run one after the other
        for (int j = a; j <= b; ++j) plan->chainEnd[size_t(j)] = j;
        break;
      }
    }
  }
}

int Network::FirstRowNeeded(const Layer& l, const Plan& plan, int t, int y) const {
  t = Root(t);
  if (t != Root(l.in) || l.kind == Kind::kAdd || l.kind == Kind::kResize) return y;
  const TensorView& in = plan.views[size_t(t)];
  const TensorView& out = plan.views[size_t(Root(l.out))];
  const int s = l.windowStride();
  return std::max(0, y * s - PadBefore(in.h, out.h, l.windowK(), s, l.windowSame()));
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
  auto height = [&](size_t j) { return plan.views[size_t(Root(layers_[j].out))].h; };
  auto available = [&](size_t j, int t) {
    if (t < 0) return 0;
    t = Root(t);
    for (size_t q = a; q < j; ++q)
      if (Root(layers_[q].out) == t) return done[q - a];
    return plan.views[size_t(t)].h;   // made before the chain
  };
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t j = a; j <= b; ++j) {
      const Layer& l = layers_[j];
      const int h = height(j), at = done[j - a];
      if (at == h) continue;
      const int t = Root(l.out);
      const TensorView& out = plan.views[size_t(t)];
      const int band = std::max(1, kBandFloats / std::max(1, out.w * out.cs));
      const int in1 = available(j, l.in), in2 = available(j, l.in2);
      int y = std::min(h, at + band);
      while (y > at && (RowsNeeded(l, plan, l.in, y) > in1 ||
                        (l.in2 >= 0 && RowsNeeded(l, plan, l.in2, y) > in2)))
        --y;
      const int ring = plan.ringRows[size_t(t)];
      if (ring > 0 && y > at) {
        int* base = &rings.base[rings.IndexOf(t)];   // every ring of the chain is listed
        if (y - *base > ring) {
          // Full: the rows a reader still needs go to the ring's start.
          int keep = at;
          for (size_t q = j + 1; q <= b; ++q) {
            const Layer& r = layers_[q];
            if (done[q - a] >= height(q)) continue;
            for (int in : {r.in, r.in2})
              if (in >= 0 && Root(in) == t)
                keep = std::min(keep, FirstRowNeeded(r, plan, in, done[q - a]));
          }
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
    if (done[j - a] < height(j)) return false;
  return true;
}

double Network::MultiplyAdds(int h, int w) const {
  Plan plan;
  if (!MakePlan(h, w, &plan)) return 0;
  double total = 0;
  for (const Layer& l : layers_) {
    const TensorView& o = plan.views[size_t(l.out)];
    const TensorView& in = plan.views[size_t(Root(l.in))];
    double px = double(o.h) * o.w * l.k * l.k;
    if (l.kind == Kind::kConv) total += px * std::min(in.c, l.cinW) * l.cout;
    if (l.kind == Kind::kDepthwise) total += px * l.cout;
    if (l.kind == Kind::kDepthwiseConv)
      total += double(o.h) * o.w * (l.dwK * l.dwK * in.c + std::min(in.c, l.cinW) * l.cout);
  }
  return total;
}

}  // namespace ov::detector
