// detector/network_fuse: the fusion passes Build runs after the lowering. A
// layer whose output only one other layer reads runs inside that layer, so
// the tensor between them never goes through memory: a ReLU inside the
// layer before it, an ADD inside the 1x1 convolution or the upsampling that
// makes one of its terms, a depthwise layer inside the 1x1 convolution
// after it (the kernels' depthwiseConv). Each pass keeps the layers in an
// order that runs: a fused layer stands where its last part stood.
#include <algorithm>

#include "detector/network.h"

namespace ov::detector {

int Network::Readers(int t) const {
  int n = 0;
  for (const Layer& l : layers_) n += (Root(l.in) == t) + (Root(l.in2) == t);
  return n;
}

int Network::Consumers(int t) const {
  int n = Readers(t);
  for (const Head& h : heads_) n += (h.cls == t) + (h.reg == t);
  return n;
}

int Network::ProducerBefore(size_t before, int t) const {
  for (size_t q = 0; q < before; ++q)
    if (layers_[q].out == t) return int(q);
  return -1;
}

void Network::Fuse() {
  FuseRelus();
  // An ADD into a 1x1 convolution, as its residual.
  FoldAdds([&](const Layer& conv, int other, int sum) {
    if (conv.kind != Kind::kConv || conv.k != 1 || conv.stride != 1 || conv.relu ||
        tensors_[size_t(Root(other))].cs > PaddedChannels(conv.cout))
      return false;
    tensors_[size_t(sum)] = Tensor{conv.cout, PaddedChannels(conv.cout), -1};
    return true;
  });
  // Into an upsampling, as its addend: the upsampled map never goes through
  // memory.
  FoldAdds([](const Layer& l, int, int) { return l.kind == Kind::kResize; });
  FuseDepthwise();
}

// A lone ReLU into the layer before it (the ADD moves up to the layer).
void Network::FuseRelus() {
  for (size_t i = 0; i < layers_.size(); ++i) {
    const Layer& r = layers_[i];
    if (r.kind != Kind::kAdd || r.in2 >= 0 || !r.relu) continue;
    const int p = ProducerBefore(i, r.in);
    if (p < 0) continue;
    Layer& l = layers_[size_t(p)];
    if (l.relu || l.kind == Kind::kResize || l.kind == Kind::kMaxPool || Consumers(l.out) != 1)
      continue;
    l.relu = true;
    tensors_[size_t(r.out)] = tensors_[size_t(l.out)];
    l.out = r.out;
    layers_.erase(layers_.begin() + std::ptrdiff_t(i));
    --i;
  }
}

// An ADD of two tensors runs inside the layer that makes one of them (the
// layer adds the other to its result, where the ADD was, the other being
// made before it) when `takes(layer, other, sum)` allows; `takes` then sets
// the sum's tensor up for the layer.
template <class Takes>
void Network::FoldAdds(Takes takes) {
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& add = layers_[i];
    if (add.kind != Kind::kAdd || add.in2 < 0) continue;
    for (int side = 0; side < 2; ++side) {
      const int t = side ? add.in2 : add.in, other = side ? add.in : add.in2;
      const int p = ProducerBefore(i, t);
      if (p < 0 || layers_[size_t(p)].in2 >= 0 || Consumers(t) != 1 ||
          !takes(layers_[size_t(p)], other, add.out))
        continue;
      Layer fused = std::move(layers_[size_t(p)]);
      fused.in2 = other;
      fused.relu = add.relu;
      fused.out = add.out;
      layers_[i] = std::move(fused);
      layers_.erase(layers_.begin() + p);
      --i;
      break;
    }
  }
}

// A depthwise layer whose only reader is a 1x1 convolution runs inside it
// (kernels' depthwiseConv): its output never goes through memory.
void Network::FuseDepthwise() {
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& conv = layers_[i];
    if (conv.kind != Kind::kConv || conv.k != 1 || conv.stride != 1) continue;
    const int t = Root(conv.in);
    const int p = ProducerBefore(i, t);
    if (p < 0) continue;
    const Layer& dw = layers_[size_t(p)];
    if (dw.kind != Kind::kDepthwise || Consumers(t) != 1 ||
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
    layers_.erase(layers_.begin() + p);
    --i;
  }
}

}  // namespace ov::detector
