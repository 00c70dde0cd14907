// detector/network_plan: Network::MakePlan, everything about one input size
// that can be settled before a run, so that a run allocates nothing and
// decides nothing: each tensor's size (an upsampled level cut to its
// partner's on odd sizes), the chains of layers that run a few rows at a
// time, the chain tensors that live in rings of a few rows, and each
// tensor's place in the arena (first fit over the live ranges). The ring
// sizes come from dry runs of the schedule the run follows (network_rows.h).
#include <algorithm>

#include "detector/network_rows.h"

namespace ov::detector {
namespace {

int OutSize(int in, int k, int stride, bool same) {
  return same ? (in + stride - 1) / stride : (in - k) / stride + 1;
}

// Chains: a chain starts at a layer whose output has at least kChainPixels
// pixels (too big to stay in a core's cache), and the next layer joins it
// when it reads such a large tensor made inside the chain; at most
// Network::kMaxChain layers, which bounds the extra memory of the longer
// lifetimes. (Measured: on a Zen 4, with 1 MB of L2 cache a core, chains
// paid off from the 192 x 320 layers of a 640 x 360 frame up; on a Sapphire
// Rapids server, with 2 MB, the 120 x 160 layers of a 320 x 240 frame,
// whose tensors are just too big for it, gained a twentieth of the network
// too.)
constexpr size_t kChainPixels = size_t(1) << 14;

}  // namespace

bool Network::MakePlan(int h, int w, Plan* plan, bool rings) const {
  if (!SizeTensors(h, w, plan)) return false;
  std::vector<int> last = LastUses();
  FormChains(plan, &last);
  plan->ringRows.assign(tensors_.size(), 0);
  PlanRings(plan, rings);
  PlaceTensors(plan, last);
  return true;
}

bool Network::SizeTensors(int h, int w, Plan* plan) const {
  plan->inH = h;
  plan->inW = w;
  plan->views.assign(tensors_.size(), TensorView{});
  plan->offsets.assign(tensors_.size(), 0);
  plan->views[size_t(input_)] = TensorView{nullptr, h, w, 3, 3};
  size_t zero = 0;   // the widest row a depthwise window reads past the picture
  for (const Layer& l : layers_)
    if (!SizeOutput(l, plan, &zero)) return false;
  for (size_t t = 0; t < tensors_.size(); ++t)
    if (tensors_[t].alias >= 0) plan->views[t] = plan->views[size_t(Root(int(t)))];
  plan->zeroFloats = (zero + 15) & ~size_t(15);
  return true;
}

// The size of layer l's output; false when its inputs do not fit together.
bool Network::SizeOutput(const Layer& l, Plan* plan, size_t* zero) const {
  std::vector<TensorView>& v = plan->views;
  const TensorView& in = v[size_t(Root(l.in))];
  TensorView o{nullptr, 0, 0, tensors_[size_t(l.out)].c, tensors_[size_t(l.out)].cs};
  switch (l.kind) {
    case Kind::kConv:
    case Kind::kDepthwise:
    case Kind::kMaxPool:
    case Kind::kDepthwiseConv:
      o.h = OutSize(in.h, l.windowK(), l.windowStride(), l.windowSame());
      o.w = OutSize(in.w, l.windowK(), l.windowStride(), l.windowSame());
      if (l.kind == Kind::kDepthwise || l.kind == Kind::kDepthwiseConv)
        *zero = std::max(*zero, size_t(in.w) * size_t(in.cs));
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
      if ((in2.h != in.h || in2.w != in.w) && !FitUpsampled(plan, l.in, in2.h, in2.w))
        FitUpsampled(plan, l.in2, in.h, in.w);
      o.h = in.h;
      o.w = in.w;
      break;
    }
  }
  if (l.in2 >= 0) {
    const TensorView& in2 = v[size_t(Root(l.in2))];
    if ((in2.h != o.h || in2.w != o.w) && !FitUpsampled(plan, l.in2, o.h, o.w)) return false;
  }
  if (o.h < 1 || o.w < 1) return false;
  v[size_t(l.out)] = o;
  return true;
}

// An upsampled level meets a partner of odd size (the input was not a
// multiple of the network's size multiple): the upsampling keeps just the
// partner's rows and columns, when nothing else reads it.
bool Network::FitUpsampled(Plan* plan, int t, int toH, int toW) const {
  t = Root(t);
  const int p = ProducerBefore(layers_.size(), t);
  const Layer* producer = p >= 0 ? &layers_[size_t(p)] : nullptr;
  TensorView& tv = plan->views[size_t(t)];
  if (!producer || producer->kind != Kind::kResize || Readers(t) != 1 || toH > tv.h ||
      toW > tv.w || toH <= tv.h - producer->factor || toW <= tv.w - producer->factor)
    return false;
  tv.h = toH;
  tv.w = toW;
  return true;
}

// The last layer that reads or writes each tensor (-1: the input, before
// the first; the heads are read after the last layer; -2: none).
std::vector<int> Network::LastUses() const {
  const int n = int(layers_.size());
  std::vector<int> last(tensors_.size(), -2);
  auto use = [&](int t, int at) {
    t = Root(t);
    if (t >= 0) last[size_t(t)] = std::max(last[size_t(t)], at);
  };
  use(input_, -1);
  for (int i = 0; i < n; ++i)
    for (int t : {layers_[size_t(i)].in, layers_[size_t(i)].in2, layers_[size_t(i)].out}) use(t, i);
  for (const Head& hd : heads_) {
    use(hd.cls, n);
    use(hd.reg, n);
  }
  return last;
}

// The chains (plan->chainEnd), and what they keep alive: a chain's layers
// run interleaved, so nothing it reads or writes may be reused before its
// last layer is done.
void Network::FormChains(Plan* plan, std::vector<int>* last) const {
  const int n = int(layers_.size());
  plan->chainEnd.assign(size_t(n), 0);
  auto big = [&](int t) {
    const TensorView& tv = plan->views[size_t(Root(t))];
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
      for (int t : {layers_[size_t(i)].in, layers_[size_t(i)].in2, layers_[size_t(i)].out})
        if (t >= 0) (*last)[size_t(Root(t))] = std::max((*last)[size_t(Root(t))], b);
    }
    a = b + 1;
  }
}

void Network::PlanRings(Plan* plan, bool useRings) const {
  const int n = int(layers_.size());
  for (int a = 0; a < n; a = plan->chainEnd[size_t(a)] + 1) {
    const int b = plan->chainEnd[size_t(a)];
    if (b == a) continue;
    std::vector<int> rings = useRings ? RingCandidates(a, b) : std::vector<int>{};
    // A ring holds a few of its writer's bands and the rows its readers'
    // windows reach back; the dry run says whether that is enough, else
    // the rings grow until it is or they would hold the whole tensor.
    auto noRun = [](size_t, int, int, const RingBases&) {};
    auto noMove = [](int, int, int, int) {};
    for (int scale = 1;; scale *= 2) {
      bool any = false;
      for (int t : rings) {
        const TensorView& tv = plan->views[size_t(t)];
        const int rows = scale * (2 * BandRows(tv) + 8);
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

// The tensors made and read only inside the chain of layers [a, b], each by
// layers that take and write rows in bands (every kind but the upsampling,
// which reads any row), and not the input or a head.
std::vector<int> Network::RingCandidates(int a, int b) const {
  auto banded = [](Kind k) { return k != Kind::kResize; };
  auto isHead = [&](int t) {
    for (const Head& h : heads_)
      if (Root(h.cls) == t || Root(h.reg) == t) return true;
    return false;
  };
  std::vector<int> rings;
  for (int j = a; j <= b; ++j) {
    const int t = Root(layers_[size_t(j)].out);
    if (!banded(layers_[size_t(j)].kind) || isHead(t) || t == input_) continue;
    int readers = 0;
    bool inside = true;
    for (int q = 0; q < int(layers_.size()); ++q) {
      const Layer& r = layers_[size_t(q)];
      if (Root(r.in) != t && Root(r.in2) != t) continue;
      ++readers;
      inside = inside && q > j && q <= b && banded(r.kind);
    }
    if (readers > 0 && inside) rings.push_back(t);
  }
  return rings;
}

// First-fit placement in layer order: a tensor's block is free again after
// its last use; a layer's output never shares with its inputs.
void Network::PlaceTensors(Plan* plan, const std::vector<int>& last) const {
  struct Block {
    size_t at, size;
    int t;
  };
  std::vector<Block> live;
  size_t top = 0;
  auto sizeOf = [&](int t) {
    const TensorView& tv = plan->views[size_t(t)];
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
  for (int i = 0; i < int(layers_.size()); ++i) {
    live.erase(std::remove_if(live.begin(), live.end(),
                              [&](const Block& bl) { return last[size_t(bl.t)] < i; }),
               live.end());
    place(Root(layers_[size_t(i)].out));
  }
  for (size_t t = 0; t < tensors_.size(); ++t)
    if (tensors_[t].alias >= 0) plan->offsets[t] = plan->offsets[size_t(Root(int(t)))];
  plan->zeroOffset = top;
  plan->arenaFloats = top + plan->zeroFloats;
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
