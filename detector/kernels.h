// detector/kernels: the arithmetic of the networks on NHWC float tensors.
//
// Layout: a tensor is h rows of w pixels of `cs` floats; the first `c` of
// them are channels, the rest (up to the next multiple of 8) are zero. Every
// reader treats a channel at or beyond `c` as zero, so channel zero-padding
// (the PAD operator) costs nothing. The network input is the exception: three
// channels packed with cs = 3.
//
// Six kernel sets with the same layout and the same algorithms: a portable
// one (plain C++, 8-lane arrays the compiler vectorises with SSE2), one
// compiled for AVX2 + FMA through function target attributes, so the module
// still loads and runs on a CPU without AVX2, one for AVX-512 (16-lane
// vectors where the channels allow, 32 registers; the AVX2 set's results bit
// for bit), and one that adds AVX-512 BF16 for the 1x1 matrix products
// (bf16.h): twice the multiply-adds per instruction, from operands rounded
// to 8 significant bits, and two that are the AVX2 set with the wide 1x1
// products in 8-bit integers (int8.h), by vpmaddubsw or by AVX-VNNI's
// vpdpbusd (the same sums). BestKernels() (kernels_dispatch.cpp) picks one from
// the CPU's features and maker once; the choice is immutable after that.
// Kernels are pure functions of their arguments: no state, no allocation,
// any thread. The algorithms are in one header per family of layers
// (kernels_common.h lists them).
#pragma once

#include <cstdint>
#include <vector>

namespace ov::detector {

// Floats per pixel of a tensor with c channels (all but the network input).
constexpr int PaddedChannels(int c) { return (c + 7) & ~7; }

struct TensorView {
  float* data = nullptr;
  int h = 0, w = 0;
  int c = 0;    // channels present
  int cs = 0;   // floats per pixel
};

// A KxK convolution (any input stride, output channels padded to 8):
// weights [K][K][cinW][coutPad], bias [coutPad].
struct ConvParams {
  const float* weights = nullptr;
  const float* bias = nullptr;
  int k = 1, stride = 1, padTop = 0, padLeft = 0;
  int cinW = 0;      // input channels of the weights
  int coutPad = 0;   // output channels rounded up to 8 (= out.cs)
  bool relu = false;
  // 1x1 only, optional: the weights as bfloat16 pairs (PackBf16Pairs), for
  // the sets that multiply in bfloat16.
  const uint32_t* weightPairs = nullptr;
  // 1x1 only, optional: the weights as 8-bit integers (PackInt8Quads), for
  // the sets that multiply in 8-bit integers.
  const int32_t* weightQuads = nullptr;
  const float* quadScales = nullptr;
  const int32_t* quadOffsets = nullptr;
};

// A KxK depthwise convolution: weights [K][K][cPad], bias [cPad].
struct DepthwiseParams {
  const float* weights = nullptr;
  const float* bias = nullptr;
  int k = 3, stride = 1, padTop = 0, padLeft = 0;
  bool relu = false;
};

// One output row of a bilinear upsampling, with an optional addend row:
// out[x] = act(blend of the four taps of column x [+ add[x]]). The taps'
// columns and weights come from the caller (the upsampling's geometry is the
// network's), the kernels do the channel arithmetic.
struct ResizeRowParams {
  const float* lo = nullptr;   // input rows under the output row
  const float* hi = nullptr;
  float ty = 0;                // weight of hi
  const int* x0 = nullptr;     // per output column: the two input columns
  const int* x1 = nullptr;
  const float* tx = nullptr;   // and the weight of x1
  int n = 0;                   // output columns
  int ics = 0;                 // floats per input pixel (all blended, up to ocs)
  const float* add = nullptr;  // addend row, or null
  int acs = 0;
  float* out = nullptr;
  int ocs = 0;
  bool relu = false;
};

// The widest depthwise output the fused depthwise + 1x1 kernel takes (its
// buffer lives on the stack).
constexpr int kMaxFusedChannels = 512;

struct KernelSet {
  const char* name;
  // out = act(conv(in) + bias [+ residual]); residual may have fewer
  // channels (fewer floats per pixel) than out.
  void (*conv)(const TensorView& in, const TensorView& out, const ConvParams& p,
               const TensorView* residual);
  // zeroRow: at least in.w * in.cs zero floats (stands in for rows outside).
  void (*depthwise)(const TensorView& in, const TensorView& out, const DepthwiseParams& p,
                    const float* zeroRow);
  // A depthwise convolution straight into a 1x1 convolution (stride 1, no
  // padding): out = act(conv(act(depthwise(in))) + bias [+ residual]),
  // without the depthwise output in memory. in.cs <= kMaxFusedChannels.
  void (*depthwiseConv)(const TensorView& in, const TensorView& out, const DepthwiseParams& dp,
                        const ConvParams& cp, const TensorView* residual, const float* zeroRow);
  // Max pooling, window k, stride s, SAME padding (outside pixels ignored).
  void (*maxPool)(const TensorView& in, const TensorView& out, int k, int stride, int padTop,
                  int padLeft);
  // out = act(a + b); a or b may have fewer floats per pixel than out.
  void (*add)(const TensorView& a, const TensorView& b, const TensorView& out, bool relu);
  void (*resizeRow)(const ResizeRowParams& p);
  // The 1x1 products round their operands to bfloat16 (when given weight
  // pairs): results agree with float arithmetic to about 1 part in 200.
  bool bf16 = false;
  // The wide 1x1 products round their operands to 8-bit integers (int8.h,
  // when given weight quads): each input to within 1/254 of its pixel's
  // largest, each weight to within 1/126 of its channel's largest
  // (kernels_reference.h on what that does to the networks' outputs).
  bool int8 = false;
};

const KernelSet& PortableKernels();
// Null when the CPU lacks AVX2 or FMA.
const KernelSet* Avx2Kernels();
// Null when the CPU lacks AVX-512F and VL (or the AVX2 set).
const KernelSet* Avx512Kernels();
// Null when the CPU lacks AVX-512 BF16 and BW (or the AVX-512 set).
const KernelSet* Bf16Kernels();
// The AVX2 set with byte products: by vpmaddubsw (null without AVX2 and
// FMA), or by vpdpbusd (null without AVX-VNNI).
const KernelSet* Avx2Int8Kernels();
const KernelSet* VnniInt8Kernels();
// The fastest set this CPU runs: the bfloat16 one on AMD CPUs that have it,
// else the AVX-512 one, else the AVX2 one with byte products (by vpdpbusd
// where the CPU has AVX-VNNI), else the portable one.
const KernelSet& BestKernels();
// Every set this CPU runs, the portable one first (for tests and benchmarks).
std::vector<const KernelSet*> RunnableKernelSets();

// For the sets' own files: the set Make() builds, made once (thread-safe, a
// function-local static) if the CPU has what it needs, and immutable after
// that; null otherwise.
template <KernelSet (*Make)(), bool (*CpuRunsIt)()>
const KernelSet* SetIfCpuRunsIt() {
  static const KernelSet* set = []() -> const KernelSet* {
    if (!CpuRunsIt()) return nullptr;
    static const KernelSet s = Make();
    return &s;
  }();
  return set;
}

}  // namespace ov::detector
