// detector/network_lower: Network::Build, and its first step, the lowering:
// each operator of the parsed graph becomes a layer the kernels run, its
// weights repacked into their layout and its channels padded to 8; a
// channel PAD becomes a view of its input, and the RESHAPE/CONCATENATION
// tail is followed back to the tensors the output heads read. Whatever the
// network does not take is refused here, with the reason, so the fusion
// passes (network_fuse.cpp), the planning and the running can trust the
// layers.
#include <algorithm>
#include <map>

#include "detector/bf16.h"
#include "detector/network.h"

namespace ov::detector {

// The graph as lowered so far. Each step returns null, or why the model is
// refused.
class Network::Lowering {
 public:
  Lowering(Network& net, const TfModel& m) : net_(net), m_(m), ready_(m.tensors.size(), false) {}
  const char* Input();
  const char* Op(const TfOp& op);
  const char* Heads();
  const char* SizeMultiple();

 private:
  const TfTensor& tensor(int t) const { return m_.tensors[size_t(t)]; }
  bool IsConst(int t) const { return t >= 0 && !tensor(t).data.empty(); }
  bool IsActivation(int t) const {
    return t >= 0 && tensor(t).data.empty() && tensor(t).intData.empty() &&
           tensor(t).shape.size() == 4 && tensor(t).shape[0] == 1;
  }
  bool IsComputed(int t) const { return IsActivation(t) && ready_[size_t(t)]; }
  const char* Tail(const TfOp& op, int in, int out);
  const char* NewLayer(const TfOp& op, int in, int out);
  const char* Convolution(const TfOp& op, const Tensor& src, Layer* L);
  const char* ChannelPad(const TfOp& op, const Tensor& src, int in, int out);
  const char* AddOrRelu(const TfOp& op, const Tensor& src, Layer* L, Tensor* dst);
  bool HeadTensors(int t, std::vector<int>* list);

  Network& net_;
  const TfModel& m_;
  std::vector<bool> ready_;                   // computed (or a view) so far
  std::map<int, int> reshapeOf_;              // reshape output -> its input
  std::map<int, std::vector<int>> concatOf_;  // concatenation output -> inputs
};

bool Network::Build(const TfModel& m, std::string* error, bool byteWeights) {
  *this = Network{};
  tensors_.resize(m.tensors.size());
  Lowering lower(*this, m);
  const char* why = lower.Input();
  for (size_t i = 0; !why && i < m.ops.size(); ++i) why = lower.Op(m.ops[i]);
  if (!why) why = lower.Heads();
  if (!why) why = lower.SizeMultiple();
  if (why) {
    if (error) *error = why;
    return false;
  }
  Fuse();
  if (!byteWeights)
    for (Layer& l : layers_) l.wQuads = Int8Weights{};
  return true;
}

namespace {
int In(const TfOp& op, size_t i) { return i < op.inputs.size() ? op.inputs[i] : -1; }
}  // namespace

const char* Network::Lowering::Input() {
  if (m_.inputs.size() != 1 || !IsActivation(m_.inputs[0])) return "expected one NHWC input";
  net_.input_ = m_.inputs[0];
  const auto& s = tensor(net_.input_).shape;
  if (s[3] != 3 || s[1] < 16 || s[2] < 16 || s[1] > 4096 || s[2] > 4096)
    return "expected an RGB input";
  net_.designH_ = s[1];
  net_.designW_ = s[2];
  net_.tensors_[size_t(net_.input_)] = Tensor{3, 3, -1};
  ready_[size_t(net_.input_)] = true;
  return nullptr;
}

const char* Network::Lowering::Op(const TfOp& op) {
  if (op.outputs.size() != 1) return "expected one output per operator";
  const int out = op.outputs[0];
  if (out < 0 || ready_[size_t(out)] || !tensor(out).data.empty())
    return "operator output written twice";
  const int in = In(op, 0);
  if (op.type == OpType::kReshape || op.type == OpType::kConcatenation) return Tail(op, in, out);
  if (!IsComputed(in)) return "operator input not computed";
  if (!IsActivation(out)) return "operator output is not NHWC";
  const int outC = tensor(out).shape[3];
  if (outC < 1 || outC > 4096) return "bad channel count";
  if (op.type == OpType::kPad) return ChannelPad(op, net_.tensors_[size_t(in)], in, out);
  return NewLayer(op, in, out);
}

// The tail's reshapes and concatenations, noted for Heads.
const char* Network::Lowering::Tail(const TfOp& op, int in, int out) {
  if (op.type == OpType::kReshape) {
    if (in < 0 || !ready_[size_t(in)]) return "reshape of an unknown tensor";
    reshapeOf_[out] = in;
  } else {
    for (int t : op.inputs)
      if (t < 0 || !ready_[size_t(t)]) return "concatenation of an unknown tensor";
    concatOf_[out] = op.inputs;
  }
  ready_[size_t(out)] = true;
  return nullptr;
}

// A layer, with its output tensor (its channels padded to 8 unless it keeps
// its input's).
const char* Network::Lowering::NewLayer(const TfOp& op, int in, int out) {
  Layer L;
  L.out = out;
  L.in = in;
  L.relu = op.activation == Activation::kRelu;
  const Tensor src = net_.tensors_[size_t(in)];
  const int outC = tensor(out).shape[3];
  Tensor dst{outC, PaddedChannels(outC), -1};
  const Tensor same{src.c, src.cs, -1};
  const char* why = nullptr;
  switch (op.type) {
    case OpType::kConv2D:
    case OpType::kDepthwiseConv2D:
      why = Convolution(op, src, &L);
      break;
    case OpType::kMaxPool2D:
      if (op.filterW != op.filterH || op.strideW != op.strideH || outC != src.c)
        return "unsupported pooling";
      L.kind = Kind::kMaxPool;
      L.k = op.filterH;
      L.stride = op.strideH;
      L.same = op.paddingSame;
      dst = same;
      break;
    case OpType::kAdd:
    case OpType::kRelu:
      why = AddOrRelu(op, src, &L, &dst);
      break;
    case OpType::kResizeBilinear: {
      const auto& si = tensor(in).shape;
      const auto& so = tensor(out).shape;
      if (so[1] != 2 * si[1] || so[2] != 2 * si[2] || outC != src.c)
        return "only 2x bilinear upsampling is supported";
      L.kind = Kind::kResize;
      L.alignCorners = op.alignCorners;
      L.halfPixel = op.halfPixelCenters;
      dst = same;
      break;
    }
    default:
      return "unsupported operator";
  }
  if (why) return why;
  net_.tensors_[size_t(out)] = dst;
  ready_[size_t(out)] = true;
  net_.layers_.push_back(std::move(L));
  return nullptr;
}

// A convolution or a depthwise one: the weights [O][K][K][I] or [1][K][K][C]
// repacked as the kernels read them ([K][K][I][O] or [K][K][C], output
// channels padded to 8), and for a 1x1 convolution in bfloat16 pairs too.
const char* Network::Lowering::Convolution(const TfOp& op, const Tensor& src, Layer* L) {
  const bool dw = op.type == OpType::kDepthwiseConv2D;
  const int wt = In(op, 1), bt = In(op, 2);
  if (!IsConst(wt) || tensor(wt).shape.size() != 4) return "convolution without weights";
  const auto& ws = tensor(wt).shape;   // conv: O H W I, depthwise: 1 H W C
  if (ws[1] != ws[2] || ws[1] < 1 || ws[1] > 7 || op.strideW != op.strideH)
    return "unsupported kernel shape";
  L->kind = dw ? Kind::kDepthwise : Kind::kConv;
  L->k = ws[1];
  L->stride = op.strideH;
  L->same = op.paddingSame;
  const int cout = dw ? ws[3] : ws[0];
  if (cout != tensor(L->out).shape[3]) return "weights do not match the output";
  if (bt >= 0 && (!IsConst(bt) || tensor(bt).data.size() != size_t(cout))) return "bad bias";
  const int cp = PaddedChannels(cout);
  L->cout = cout;
  L->b.assign(size_t(cp), 0.0f);
  if (bt >= 0) std::copy(tensor(bt).data.begin(), tensor(bt).data.end(), L->b.begin());
  const std::vector<float>& w = tensor(wt).data;
  const int kk = L->k * L->k;
  if (dw) {
    if (ws[0] != 1 || src.c != cout || src.cs != cp) return "bad depthwise shape";
    L->w.assign(size_t(kk) * cp, 0.0f);
    for (int t = 0; t < kk; ++t)
      for (int c = 0; c < cout; ++c) L->w[size_t(t) * cp + c] = w[size_t(t) * cout + c];
    return nullptr;
  }
  const int cin = ws[3];
  if (cin < src.c) return "convolution input has more channels than its weights";
  L->cinW = cin;
  L->w.assign(size_t(kk) * cin * cp, 0.0f);
  for (int o = 0; o < cout; ++o)
    for (int t = 0; t < kk; ++t)
      for (int i = 0; i < cin; ++i)
        L->w[(size_t(t) * cin + i) * cp + o] = w[(size_t(o) * kk + t) * cin + i];
  if (kk == 1) {
    L->wPairs = PackBf16Pairs(L->w.data(), cin, cp);
    L->wQuads = PackInt8Quads(L->w.data(), cin, cp);
  }
  return nullptr;
}

// Zero channels after the input's: a view, since the padded channels read
// as zero everywhere.
const char* Network::Lowering::ChannelPad(const TfOp& op, const Tensor& src, int in, int out) {
  const int pt = In(op, 1);
  if (pt < 0 || tensor(pt).intData.size() != 8) return "unsupported padding";
  const auto& p = tensor(pt).intData;
  for (int i = 0; i < 7; ++i)
    if (p[size_t(i)] != 0) return "only channel padding is supported";
  if (p[7] < 0 || src.c + p[7] != tensor(out).shape[3]) return "bad channel padding";
  net_.tensors_[size_t(out)] = Tensor{src.c, src.cs, in};
  ready_[size_t(out)] = true;
  return nullptr;
}

// A sum of two tensors, or a lone ReLU (an ADD of nothing, which the fusion
// passes fold into the layer before it).
const char* Network::Lowering::AddOrRelu(const TfOp& op, const Tensor& src, Layer* L,
                                         Tensor* dst) {
  L->kind = Kind::kAdd;
  if (op.type == OpType::kRelu) {
    L->relu = true;
    if (tensor(L->out).shape[3] != src.c) return "bad relu";
    *dst = Tensor{src.c, src.cs, -1};
    return nullptr;
  }
  L->in2 = In(op, 1);
  if (!IsComputed(L->in2)) return "add of an unknown tensor";
  if (tensor(L->in).shape != tensor(L->in2).shape) return "add of different shapes";
  const Tensor& s2 = net_.tensors_[size_t(L->in2)];
  *dst = Tensor{std::max(src.c, s2.c), std::max(src.cs, s2.cs), -1};
  return nullptr;
}

// The tensors a model output gathers: through its concatenation (if any)
// and one reshape each.
bool Network::Lowering::HeadTensors(int t, std::vector<int>* list) {
  std::vector<int> parts = concatOf_.count(t) ? concatOf_[t] : std::vector<int>{t};
  for (int p : parts) {
    if (!reshapeOf_.count(p)) return false;
    list->push_back(reshapeOf_[p]);
  }
  return true;
}

// Heads: each model output followed back through concatenation and reshape
// to the convolution that computes it.
const char* Network::Lowering::Heads() {
  if (m_.outputs.size() != 2) return "expected two outputs";
  std::vector<int> a, b;
  if (!HeadTensors(m_.outputs[0], &a) || !HeadTensors(m_.outputs[1], &b) || a.size() != b.size())
    return "unrecognised output heads";
  const bool aIsReg = tensor(m_.outputs[0]).shape.back() == 16;
  const std::vector<int>& regs = aIsReg ? a : b;
  const std::vector<int>& clss = aIsReg ? b : a;
  const int dh = net_.designH_, dw = net_.designW_;
  for (size_t i = 0; i < regs.size(); ++i) {
    Head h;
    h.reg = regs[i];
    h.cls = clss[i];
    if (!IsActivation(h.reg) || !IsActivation(h.cls)) return "bad head";
    const auto& rs = tensor(h.reg).shape;
    const auto& cs = tensor(h.cls).shape;
    h.anchors = cs[3];
    if (rs[1] != cs[1] || rs[2] != cs[2] || rs[3] != 16 * cs[3] || rs[1] < 1 || rs[2] < 1 || dh % rs[1] != 0 ||
        dw % rs[2] != 0 || dh / rs[1] != dw / rs[2])
      return "bad head shapes";
    h.stride = dh / rs[1];
    net_.heads_.push_back(h);
  }
  return net_.heads_.empty() ? "no heads" : nullptr;
}

// The largest downsampling inside the network: on inputs that are a
// multiple of it the upsampled pyramid levels meet their partners exactly.
const char* Network::Lowering::SizeMultiple() {
  for (int t = 0; t < int(m_.tensors.size()); ++t) {
    if (!ready_[size_t(t)] || !IsActivation(t)) continue;
    const auto& s = tensor(t).shape;
    if (s[1] < 1 || net_.designH_ % s[1] != 0) return "odd feature map size";
    net_.multiple_ = std::max(net_.multiple_, net_.designH_ / s[1]);
  }
  return nullptr;
}

}  // namespace ov::detector
