// detector/network: a BlazeFace graph turned into a list of fused layers that
// runs on a whole frame of any size. On a multiple of `sizeMultiple` it is the
// model exactly; on other sizes each layer reads zeros past the picture (see
// PadBefore in network_rows.h) instead of the network's view of a padded band.
//
// Network::Build reads a parsed TfModel once. The lowering (network_lower.cpp)
// repacks the weights for the kernels, turns channel PAD into a view and
// replaces the RESHAPE/CONCATENATION tail by the list of output heads
// (classifier and regressor tensor per stride); the fusion passes
// (network_fuse.cpp) fold ReLU and residual ADD into the layer before them
// and each depthwise layer into the 1x1 convolution after it. A built
// Network is immutable and shared by all threads.
//
// Running (network_run.cpp) needs a Plan (tensor sizes and arena offsets for
// one input size, network_plan.cpp) and an arena of floats; both belong to
// the caller (see Workspace in workspace.h), so a steady-state run allocates
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "detector/int8.h"
#include "detector/kernels.h"
#include "detector/tflite_reader.h"

namespace ov::detector {

struct Head {
  int cls = -1, reg = -1;   // tensor ids
  int anchors = 1;          // anchors per cell
  int stride = 8;           // input pixels per cell
};

struct Plan {
  int inH = 0, inW = 0;
  std::vector<TensorView> views;   // data = offset (in floats) into the arena
  std::vector<size_t> offsets;
  size_t arenaFloats = 0;          // arena size needed, zero row included
  size_t zeroOffset = 0, zeroFloats = 0;
  // Layers run together a few rows at a time, so that each reads rows its
  // predecessor has just written, still in the cache: chainEnd[i] is the
  // last layer of the chain that starts at layer i (i itself when alone).
  // Every tensor such a chain reads stays in place until its end.
  std::vector<int> chainEnd;
  // Per tensor: 0, or the rows of the ring that holds it. A tensor made and
  // read only inside a chain needs only the rows between its slowest reader
  // and its writer; in a ring of a few rows it never leaves the cache for
  // memory (its rows are moved to the ring's start when the writer reaches
  // the end). Ring sizes are checked by a dry run of the chain's schedule.
  std::vector<int> ringRows;
};

class Network {
 public:
  // byteWeights: keep the wide 1x1 layers' weights in bytes too, for the
  // kernel sets with byte products (int8.h); without them those sets
  // multiply in float (their results are then the AVX2 set's). Only for a
  // model whose outputs were measured to hold with byte products.
  bool Build(const TfModel& model, std::string* error, bool byteWeights = false);

  // Sizes and arena offsets for an input of h x w; false when the layers'
  // sizes do not fit together. `rings`: false keeps every tensor whole (the
  // tests compare the two).
  bool MakePlan(int h, int w, Plan* plan, bool rings = true) const;
  // Runs the layers. The input tensor (h x w x 3, packed) must already be in
  // the arena (View(plan, arena, input())). With `times`, each layer's
  // duration is recorded (for the benchmark's profile).
  struct LayerTime {
    const char* kind;
    int k, h, w, cin, cout;
    double ms;
  };
  void Run(const Plan& plan, float* arena, const KernelSet& kernels,
           std::vector<LayerTime>* times = nullptr) const;
  // Run on `count` arenas of one plan (inputs filled), each getting what Run
  // gives it. The small maps at the network's bottom run layer by layer
  // across the arenas: their layers hold most of the weights, which are then
  // read once for all the arenas instead of once for each (face crops).
  void RunBatch(const Plan& plan, float* const* arenas, int count, const KernelSet& kernels) const;
  // A view of tensor t with its data pointer resolved in the arena.
  TensorView View(const Plan& plan, float* arena, int t) const;

  int input() const { return input_; }
  const std::vector<Head>& heads() const { return heads_; }
  int designH() const { return designH_; }
  int designW() const { return designW_; }
  int sizeMultiple() const { return multiple_; }
  // Multiply-adds of one run at h x w (convolutions only).
  double MultiplyAdds(int h, int w) const;

 private:
  // kDepthwiseConv: a depthwise layer (the dw* fields) feeding a 1x1
  // convolution (the conv fields), run as one.
  enum class Kind { kConv, kDepthwise, kMaxPool, kResize, kAdd, kDepthwiseConv };
  struct Layer {
    Kind kind = Kind::kConv;
    int in = -1, in2 = -1, out = -1;
    int k = 1, stride = 1;
    bool same = true, relu = false;
    int cinW = 0, cout = 0;
    std::vector<float> w, b;
    std::vector<uint32_t> wPairs;   // 1x1 weights as bfloat16 pairs (bf16.h)
    Int8Weights wQuads;             // and as bytes (int8.h)
    bool alignCorners = false, halfPixel = false;
    int factor = 2;
    int dwK = 0, dwStride = 1;
    bool dwSame = true, dwRelu = false;
    std::vector<float> dwW, dwB;
    // The window over the input: the depthwise one in a fused layer.
    int windowK() const { return kind == Kind::kDepthwiseConv ? dwK : k; }
    int windowStride() const { return kind == Kind::kDepthwiseConv ? dwStride : stride; }
    bool windowSame() const { return kind == Kind::kDepthwiseConv ? dwSame : same; }
    // The window's padding before an input of inSize rows (or columns) that
    // makes outSize (PadBefore, network_rows.h).
    int WindowPad(int inSize, int outSize) const;
    // The kernels' parameters for a band with this padding (network_run.cpp);
    // the depthwise ones of a fused layer are its depthwise part's.
    ConvParams ConvParamsFor(int coutPad, int padTop, int padLeft) const;
    DepthwiseParams DepthwiseParamsFor(int padTop, int padLeft) const;
  };
  struct Tensor {
    int c = 0, cs = 0;
    int alias = -1;   // a channel-padded view of another tensor
  };
  // The tensor whose memory t is (t itself unless a view).
  int Root(int t) const {
    while (t >= 0 && tensors_[size_t(t)].alias >= 0) t = tensors_[size_t(t)].alias;
    return t;
  }
  // How many layer inputs read root tensor t.
  int Readers(int t) const;
  // Those and the heads.
  int Consumers(int t) const;
  // The layer among the first `before` that writes tensor t, or -1.
  int ProducerBefore(size_t before, int t) const;

  // Lowering (network_lower.cpp): the graph's operators turned into layers.
  class Lowering;
  // Fusion (network_fuse.cpp): Fuse runs the passes in order.
  void Fuse();
  void FuseRelus();
  template <class Takes>
  void FoldAdds(Takes takes);
  void FuseDepthwise();

  // Planning (network_plan.cpp), in the order MakePlan runs it.
  bool SizeTensors(int h, int w, Plan* plan) const;
  bool SizeOutput(const Layer& l, Plan* plan, size_t* zero) const;
  bool FitUpsampled(Plan* plan, int t, int toH, int toW) const;
  std::vector<int> LastUses() const;
  void FormChains(Plan* plan, std::vector<int>* last) const;
  // Picks the chain tensors that live in rings and their sizes, by dry runs
  // of each chain's schedule; a chain whose run would stall (never
  // expected) is split into single layers.
  void PlanRings(Plan* plan, bool useRings) const;
  std::vector<int> RingCandidates(int a, int b) const;
  void PlaceTensors(Plan* plan, const std::vector<int>& last) const;

  // The most layers one chain runs together (see network_plan.cpp).
  static constexpr int kMaxChain = 8;
  // Where a chain's ring tensors stand: the tensor row at each ring's start
  // (at most one ring per layer of the chain).
  struct RingBases {
    int tensor[kMaxChain] = {};
    int base[kMaxChain] = {};
    int n = 0;
    int IndexOf(int t) const {
      for (int i = 0; i < n; ++i)
        if (tensor[i] == t) return i;
      return -1;
    }
    int Of(int t) const {
      const int i = IndexOf(t);
      return i >= 0 ? base[i] : 0;
    }
  };

  // Rows (network_rows.h, network_rows.cpp): the rounds of the chain of
  // layers [a, b]: run(j, y0, y1, rings) for each band of rows,
  // move(t, from, to, rows) when a ring's rows go to its start. False when
  // the chain stalls (a ring too small).
  template <class RunFn, class MoveFn>
  bool ScheduleChain(const Plan& plan, size_t a, size_t b, RunFn run, MoveFn move) const;
  // The end of the next band of layer j of the chain from layer a, which
  // has made `done` rows of each: as far as its inputs allow, at most one
  // band.
  int BandEnd(const Plan& plan, size_t a, size_t j, const int* done) const;
  // The first row of ring tensor t that layers (j, b] of the chain still
  // read, at most `at`.
  int FirstRowKept(const Plan& plan, size_t a, size_t b, size_t j, const int* done, int t,
                   int at) const;
  // The first row of tensor t that layer l needs for its output row y.
  int FirstRowNeeded(const Layer& l, const Plan& plan, int t, int y) const;
  // Rows of input tensor `t` that layer l reads to make output rows [0, y).
  int RowsNeeded(const Layer& l, const Plan& plan, int t, int y) const;

  // Running (network_run.cpp).
  // Runs layers [first, last) (whole chains) on one arena.
  void RunLayers(const Plan& plan, float* arena, const KernelSet& kernels, size_t first,
                 size_t last, std::vector<LayerTime>* times) const;
  // Runs output rows [y0, y1) of layer l.
  void RunRows(const Layer& l, const Plan& plan, float* arena, const KernelSet& kernels,
               const float* zeroRow, int y0, int y1, const RingBases& rings) const;
  // Rows [r0, r1) of tensor t, wherever they are.
  TensorView Rows(const Plan& plan, float* arena, int t, int r0, int r1,
                  const RingBases& rings) const;

  std::vector<Tensor> tensors_;
  std::vector<Layer> layers_;
  std::vector<Head> heads_;
  int input_ = -1;
  int designH_ = 0, designW_ = 0, multiple_ = 1;
};

}  // namespace ov::detector
