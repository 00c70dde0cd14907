// Each kernel of every kernel set this CPU runs against the plain reference
// operators on random tensors: every layer type, odd sizes, SAME padding with
// odd and even sizes, strides 1 and 2, residuals with fewer channels, relu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "detector/bf16.h"
#include "detector/int8.h"
#include "detector/kernels.h"
#include "detector/kernels_reference.h"
#include "reference.h"

namespace ov::detector {
namespace {

// Compares the convolution, depthwise, depthwise-then-1x1, max-pool, add and row-upsampling
// kernels with the reference operators. A test draws seeded random tensors, computes the expected
// result in dense layout, and repacks inputs, weights and biases into the kernel layout, where
// channel counts are mostly rounded up to a multiple of 8. It then runs the sets from
// RunnableKernelSets() in turn, each into a fresh output, and hands that to ExpectMatches. The
// packed data is shared by the sets, so a kernel that altered its input would disturb the sets
// after it.
int RoundUp8(int c) { return (c + 7) & ~7; }

// A fixed seed repeats the same values on each run, so a failure can be reproduced; callers pass
// different seeds so that weights are not a copy of the input.
std::vector<float> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

reference::Tensor RandomTensor(int h, int w, int c, unsigned seed) {
  reference::Tensor t;
  t.h = h;
  t.w = w;
  t.c = c;
  t.v = Random(size_t(h) * w * c, seed);
  return t;
}

// Dense tensor -> padded kernel layout (cs floats per pixel, `fill` beyond c).
std::vector<float> Pack(const reference::Tensor& t, int cs, float fill = 0.0f) {
  // Channel c of pixel (y, x) lands at (y * w + x) * cs + c: with w 11 and cs 32, channel 3 of
  // pixel (1, 2) is float 13 * 32 + 3 = 419.
  std::vector<float> p(size_t(t.h) * t.w * cs, fill);
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      for (int c = 0; c < t.c; ++c) p[(size_t(y) * t.w + x) * cs + c] = t.at(y, x, c);
  return p;
}

// Every value within 1e-4 of the reference, plus, where `slack` is given,
// that much more (the rounding of a product's operands, see Bf16Slack and
// Int8Slack).
void ExpectMatches(const std::vector<float>& got, int cs, const reference::Tensor& want,
                   const reference::Tensor* slack = nullptr) {
  int bad = 0;   // counted so that a NaN fails too
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      for (int c = 0; c < cs; ++c) {
        float g = got[(size_t(y) * want.w + x) * cs + c];
        float r = c < want.c ? want.at(y, x, c) : 0.0f;
        float extra = slack && c < want.c ? slack->at(y, x, c) : 0.0f;
        if (!(std::fabs(g - r) - extra <= 1e-4f) && bad++ == 0)
          ADD_FAILURE() << "at " << y << "," << x << " channel " << c << ": " << g << " vs " << r;
      }
  EXPECT_EQ(bad, 0);
}

reference::Tensor Abs(reference::Tensor t) {
  for (float& v : t.v) v = std::fabs(v);
  return t;
}
std::vector<float> Abs(std::vector<float> v) {
  for (float& x : v) x = std::fabs(x);
  return v;
}

// Sets with bfloat16 products: 2^-7 of the sum of |input| x |weight| of
// each output of a 1x1 product (each product is then within 2^-8 of its
// float value; a mixed-up pair would be off by the products themselves).
reference::Tensor Bf16Slack(const reference::Tensor& in, const std::vector<float>& w, int cout) {
  reference::Tensor t =
      reference::Conv(Abs(in), Abs(w), std::vector<float>(size_t(cout), 0.0f), cout, 1, 1, true);
  for (float& v : t.v) v /= 128.0f;
  return t;
}

// Sets with 8-bit integer products: each input is within X / 254 of its
// byte (X: the pixel's largest |input|), each weight within W / 126 (W: the
// output channel's largest |weight|, int8.h), so each product within
// |w| X / 254 + |x| W / 126 + X W / (254 x 126); 1 % more for the float
// sums. A mixed-up channel or a wrong scale is off by whole products.
reference::Tensor Int8Slack(const reference::Tensor& in, const std::vector<float>& w, int cout) {
  reference::Tensor t;
  t.h = in.h;
  t.w = in.w;
  t.c = cout;
  t.v.assign(size_t(in.h) * in.w * cout, 0.0f);
  const double wq = 2.0 * kInt8WeightMax;
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x) {
      double xMax = 0;
      for (int i = 0; i < in.c; ++i) xMax = std::max(xMax, double(std::fabs(in.at(y, x, i))));
      for (int o = 0; o < cout; ++o) {
        double wMax = 0, sum = 0;
        for (int i = 0; i < in.c; ++i) wMax = std::max(wMax, double(std::fabs(w[size_t(o) * in.c + i])));
        for (int i = 0; i < in.c; ++i)
          sum += std::fabs(w[size_t(o) * in.c + i]) * xMax / 254.0 +
                 std::fabs(in.at(y, x, i)) * wMax / wq + xMax * wMax / (254.0 * wq);
        t.v[(size_t(y) * in.w + x) * cout + o] = float(1.01 * sum);
      }
    }
  return t;
}

// Every set this CPU runs, and the AVX-512 8-bit integer set (kept for
// comparison).
std::vector<const KernelSet*> AllSets() {
  std::vector<const KernelSet*> sets = RunnableKernelSets();
  for (const KernelSet* k : {Avx512Int8Kernels()})
    if (k) sets.push_back(k);
  return sets;
}

// The slacks of both roundings (a set may round some products to bfloat16
// and others to bytes), and that of set k's 1x1 products, or null for
// float products.
struct Slacks {
  reference::Tensor bf16, int8, either;
  Slacks(const reference::Tensor& in, const std::vector<float>& w, int cout)
      : bf16(Bf16Slack(in, w, cout)), int8(Int8Slack(in, w, cout)), either(int8) {
    for (size_t i = 0; i < either.v.size(); ++i) either.v[i] = std::max(bf16.v[i], int8.v[i]);
  }
  const reference::Tensor* Of(const KernelSet& k) const {
    return k.bf16 && k.int8 ? &either : k.bf16 ? &bf16 : k.int8 ? &int8 : nullptr;
  }
};

// Under the SAME rule the total padding is (out - 1) * s + k - in, with the smaller half in front:
// 13 to 7 with k 3 and stride 2 pads 2, so 1 before; 16 to 8 pads 1, so 0 before.
int Pad(int in, int out, int k, int s) { return reference::PadBefore(in, out, k, s, true); }

// Height and width are those of the input; the output size comes from the reference result. A
// residual case that leaves residualChannels at 0 needs cout above 3, or its residual would have
// no channels.
struct ConvCase {
  int h, w, cin, cout, k, stride;
  bool residual, relu;
  int residualChannels = 0;   // 0: cout - 3
};

class ConvKernel : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConvKernel, MatchesReference) {
  const ConvCase c = GetParam();
  auto in = RandomTensor(c.h, c.w, c.cin, 1);
  auto w = Random(size_t(c.cout) * c.k * c.k * c.cin, 2);
  auto b = Random(size_t(c.cout), 3);
  auto want = reference::Conv(in, w, b, c.cout, c.k, c.stride, true);
  reference::Tensor res;
  const int resC = c.residualChannels > 0 ? c.residualChannels : c.cout - 3;
  if (c.residual) {
    res = RandomTensor(want.h, want.w, resC, 4);   // fewer channels: zero-padded
    reference::Tensor padded = reference::PadChannels(res, c.cout - resC);
    want = reference::Add(want, padded);
  }
  if (c.relu) want = reference::Relu(want);

  const int ics = c.cin == 3 ? 3 : RoundUp8(c.cin), ocs = RoundUp8(c.cout);
  std::vector<float> packedW(size_t(c.k) * c.k * c.cin * ocs, 0.0f), packedB(size_t(ocs), 0.0f);
  for (int o = 0; o < c.cout; ++o) {
    packedB[size_t(o)] = b[size_t(o)];
    for (int t = 0; t < c.k * c.k; ++t)
      for (int i = 0; i < c.cin; ++i)
        packedW[(size_t(t) * c.cin + i) * ocs + o] = w[(size_t(o) * c.k * c.k + t) * c.cin + i];
  }
  // Channels past cin are not the kernels' to read: NaN there shows it.
  auto inP = Pack(in, ics, std::nanf(""));
  const int rcs = RoundUp8(resC);
  auto resP = c.residual ? Pack(res, rcs) : std::vector<float>();
  const std::vector<uint32_t> pairs =
      c.k == 1 ? PackBf16Pairs(packedW.data(), c.cin, ocs) : std::vector<uint32_t>();
  const Int8Weights quads = c.k == 1 ? PackInt8Quads(packedW.data(), c.cin, ocs) : Int8Weights();
  const Slacks slacks(in, w, c.k == 1 ? c.cout : 0);
  for (const KernelSet* k : AllSets()) {
    SCOPED_TRACE(k->name);
    std::vector<float> out(size_t(want.h) * want.w * ocs, -7.0f);
    TensorView vi{inP.data(), c.h, c.w, c.cin, ics};
    TensorView vo{out.data(), want.h, want.w, c.cout, ocs};
    TensorView vr{resP.data(), want.h, want.w, resC, rcs};
    ConvParams p;
    p.weights = packedW.data();
    p.bias = packedB.data();
    p.k = c.k;
    p.stride = c.stride;
    p.padTop = Pad(c.h, want.h, c.k, c.stride);
    p.padLeft = Pad(c.w, want.w, c.k, c.stride);
    p.cinW = c.cin;
    p.coutPad = ocs;
    p.relu = c.relu;
    if (!pairs.empty()) p.weightPairs = pairs.data();
    if (c.k == 1) {
      p.weightQuads = quads.quads.data();
      p.quadScales = quads.scales.data();
      p.quadOffsets = quads.offsets.data();
    }
    k->conv(vi, vo, p, c.residual ? &vr : nullptr);
    ExpectMatches(out, ocs, want, c.k == 1 ? slacks.Of(*k) : nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConvKernel,
    ::testing::Values(ConvCase{13, 11, 24, 28, 1, 1, false, false},
                      ConvCase{7, 9, 42, 48, 1, 1, true, true},
                      ConvCase{5, 3, 96, 96, 1, 1, true, true},
                      ConvCase{1, 1, 8, 8, 1, 1, false, true},
                      // an odd channel count (half a pair), residual ending
                      // inside an output group
                      ConvCase{7, 9, 13, 27, 1, 1, true, false},
                      ConvCase{9, 17, 3, 24, 5, 2, false, true},
                      ConvCase{16, 16, 3, 24, 5, 2, false, false},
                      ConvCase{15, 10, 3, 32, 3, 2, false, true},
                      ConvCase{6, 7, 12, 20, 3, 1, true, false},
                      ConvCase{11, 5, 8, 36, 3, 2, false, false},
                      ConvCase{6, 5, 48, 16, 5, 1, true, true},   // too wide for a patch
                      // residuals ending inside a 16-lane group of 4 (1x1) and
                      // of 2 (the picture's direct convolution)
                      ConvCase{4, 7, 40, 128, 1, 1, true, true, 40},
                      // one output group (8, or 16 for 16-lane sets): twelve-pixel tiles
                      ConvCase{13, 11, 24, 8, 1, 1, true, true},
                      ConvCase{7, 9, 40, 13, 1, 1, true, false},
                      // wide enough for byte products: inputs not a multiple
                      // of 4 (the last word half empty), residual ending
                      // inside a group of 16
                      ConvCase{7, 9, 45, 60, 1, 1, true, true, 21},
                      ConvCase{9, 14, 3, 64, 3, 1, true, false, 21}));

// One count c serves input and output, as each channel is filtered on its own.
struct DwCase {
  int h, w, c, k, stride;
  bool relu;
};

class DepthwiseKernel : public ::testing::TestWithParam<DwCase> {};

TEST_P(DepthwiseKernel, MatchesReference) {
  const DwCase c = GetParam();
  auto in = RandomTensor(c.h, c.w, c.c, 5);
  auto w = Random(size_t(c.k) * c.k * c.c, 6);
  auto b = Random(size_t(c.c), 7);
  auto want = reference::Depthwise(in, w, b, c.k, c.stride, true);
  if (c.relu) want = reference::Relu(want);
  const int cs = RoundUp8(c.c);
  std::vector<float> pw(size_t(c.k) * c.k * cs, 0.0f), pb(size_t(cs), 0.0f);
  for (int t = 0; t < c.k * c.k; ++t)
    for (int ch = 0; ch < c.c; ++ch) pw[size_t(t) * cs + ch] = w[size_t(t) * c.c + ch];
  for (int ch = 0; ch < c.c; ++ch) pb[size_t(ch)] = b[size_t(ch)];
  auto inP = Pack(in, cs);
  std::vector<float> zero(size_t(c.w) * cs, 0.0f);
  for (const KernelSet* k : AllSets()) {
    SCOPED_TRACE(k->name);
    std::vector<float> out(size_t(want.h) * want.w * cs, -7.0f);
    DepthwiseParams p;
    p.weights = pw.data();
    p.bias = pb.data();
    p.k = c.k;
    p.stride = c.stride;
    p.padTop = Pad(c.h, want.h, c.k, c.stride);
    p.padLeft = Pad(c.w, want.w, c.k, c.stride);
    p.relu = c.relu;
    k->depthwise(TensorView{inP.data(), c.h, c.w, c.c, cs},
                 TensorView{out.data(), want.h, want.w, c.c, cs}, p, zero.data());
    ExpectMatches(out, cs, want);
  }
}

// The 2 x 3 input under a 5 x 5 kernel makes each output reach past both the top and the bottom
// edge.
INSTANTIATE_TEST_SUITE_P(Shapes, DepthwiseKernel,
                         ::testing::Values(DwCase{13, 11, 24, 3, 1, false},
                                           DwCase{13, 11, 42, 3, 2, true},
                                           DwCase{16, 16, 28, 3, 2, false},
                                           DwCase{9, 7, 36, 5, 1, true},
                                           DwCase{10, 9, 8, 5, 2, false},
                                           DwCase{2, 3, 16, 5, 1, false},
                                           DwCase{1, 1, 8, 3, 1, true}));

// A depthwise layer straight into a 1x1 convolution, against the two
// reference operators one after the other: strides, odd sizes, the span
// edges of wide rows, residuals with fewer channels, both activations.
struct DwConvCase {
  // c counts the channels into and out of the depthwise step, cout those after the 1x1 step.
  // Residuals have cout - 5 channels, so cout must exceed 5.
  int h, w, c, k, stride, cout;
  bool residual, dwRelu, relu;
};

class DepthwiseConvKernel : public ::testing::TestWithParam<DwConvCase> {};

TEST_P(DepthwiseConvKernel, MatchesDepthwiseThenConv) {
  const DwConvCase c = GetParam();
  auto in = RandomTensor(c.h, c.w, c.c, 11);
  auto dw = Random(size_t(c.k) * c.k * c.c, 12), dwb = Random(size_t(c.c), 13);
  auto w = Random(size_t(c.cout) * c.c, 14), b = Random(size_t(c.cout), 15);
  auto mid = reference::Depthwise(in, dw, dwb, c.k, c.stride, true);
  if (c.dwRelu) mid = reference::Relu(mid);
  auto want = reference::Conv(mid, w, b, c.cout, 1, 1, true);
  reference::Tensor res;
  const int rcs = RoundUp8(c.cout - 5);
  if (c.residual) {
    res = RandomTensor(want.h, want.w, c.cout - 5, 16);
    want = reference::Add(want, reference::PadChannels(res, 5));
  }
  if (c.relu) want = reference::Relu(want);

  const int cs = RoundUp8(c.c), ocs = RoundUp8(c.cout);
  std::vector<float> pdw(size_t(c.k) * c.k * cs, 0.0f), pdwb(size_t(cs), 0.0f);
  for (int t = 0; t < c.k * c.k; ++t)
    for (int ch = 0; ch < c.c; ++ch) pdw[size_t(t) * cs + ch] = dw[size_t(t) * c.c + ch];
  for (int ch = 0; ch < c.c; ++ch) pdwb[size_t(ch)] = dwb[size_t(ch)];
  std::vector<float> pw(size_t(c.c) * ocs, 0.0f), pb(size_t(ocs), 0.0f);
  for (int o = 0; o < c.cout; ++o) {
    pb[size_t(o)] = b[size_t(o)];
    for (int i = 0; i < c.c; ++i) pw[size_t(i) * ocs + o] = w[size_t(o) * c.c + i];
  }
  auto inP = Pack(in, cs);
  auto resP = c.residual ? Pack(res, rcs) : std::vector<float>();
  std::vector<float> zero(size_t(c.w) * cs, 0.0f);
  const std::vector<uint32_t> pairs = PackBf16Pairs(pw.data(), c.c, ocs);
  const Int8Weights quads = PackInt8Quads(pw.data(), c.c, ocs);
  const Slacks slacks(mid, w, c.cout);
  for (const KernelSet* k : AllSets()) {
    SCOPED_TRACE(k->name);
    std::vector<float> out(size_t(want.h) * want.w * ocs, -7.0f);
    DepthwiseParams dp;
    dp.weights = pdw.data();
    dp.bias = pdwb.data();
    dp.k = c.k;
    dp.stride = c.stride;
    dp.padTop = Pad(c.h, want.h, c.k, c.stride);
    dp.padLeft = Pad(c.w, want.w, c.k, c.stride);
    dp.relu = c.dwRelu;
    ConvParams p;
    p.weights = pw.data();
    p.bias = pb.data();
    p.cinW = c.c;
    p.coutPad = ocs;
    p.relu = c.relu;
    p.weightPairs = pairs.data();
    p.weightQuads = quads.quads.data();
    p.quadScales = quads.scales.data();
    p.quadOffsets = quads.offsets.data();
    TensorView vr{resP.data(), want.h, want.w, c.cout - 5, rcs};
    k->depthwiseConv(TensorView{inP.data(), c.h, c.w, c.c, cs},
                     TensorView{out.data(), want.h, want.w, c.cout, ocs}, dp, p,
                     c.residual ? &vr : nullptr, zero.data());
    ExpectMatches(out, ocs, want, slacks.Of(*k));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DepthwiseConvKernel,
    ::testing::Values(DwConvCase{7, 61, 8, 3, 1, 32, true, false, true},    // spans of 192 px
                      DwConvCase{9, 13, 32, 3, 2, 12, false, false, false},
                      DwConvCase{5, 11, 44, 3, 1, 20, true, true, false},
                      DwConvCase{4, 13, 13, 3, 1, 40, true, false, true},   // odd: half a pair
                      DwConvCase{6, 9, 20, 5, 2, 16, false, true, true},
                      DwConvCase{1, 1, 8, 3, 1, 8, false, false, true},
                      DwConvCase{3, 4, 384, 3, 1, 96, true, false, true},    // 6-pixel spans
                      DwConvCase{5, 11, 36, 3, 1, 72, true, true, true}));   // 36: 8-float tail

TEST(MaxPoolKernel, MatchesReferenceOddAndEven) {
  for (int size : {8, 9}) {
    auto in = RandomTensor(size, size + 2, 20, 8);
    auto want = reference::MaxPool(in, 2, 2, true);
    const int cs = 24;
    auto inP = Pack(in, cs);
    for (const KernelSet* k : AllSets()) {
      std::vector<float> out(size_t(want.h) * want.w * cs, -7.0f);
      k->maxPool(TensorView{inP.data(), in.h, in.w, in.c, cs},
                 TensorView{out.data(), want.h, want.w, in.c, cs}, 2, 2,
                 Pad(in.h, want.h, 2, 2), Pad(in.w, want.w, 2, 2));
      ExpectMatches(out, cs, want);
    }
  }
}

TEST(AddKernel, MatchesReferenceWithChannelPaddingAndRelu) {
  auto a = RandomTensor(5, 7, 28, 9);
  auto b = RandomTensor(5, 7, 20, 10);
  auto want = reference::Relu(reference::Add(a, reference::PadChannels(b, 8)));
  auto aP = Pack(a, 32), bP = Pack(b, 24);
  for (const KernelSet* k : AllSets()) {
    std::vector<float> out(size_t(5) * 7 * 32, -7.0f);
    k->add(TensorView{aP.data(), 5, 7, 28, 32}, TensorView{bP.data(), 5, 7, 20, 24},
           TensorView{out.data(), 5, 7, 28, 32}, true);
    ExpectMatches(out, 32, want);
  }
}

// An upsampling row by row, with and without its addend: the input has
// fewer channels than the addend, which has fewer than the output, so the
// 16-lane groups stop where either ends.
TEST(ResizeRowKernel, MatchesReferenceUpsamplingPlusAddend) {
  const int h = 3, w = 5, cin = 24, cadd = 40, ocs = 48;
  auto in = RandomTensor(h, w, cin, 11);
  auto addend = RandomTensor(2 * h, 2 * w, cadd, 12);
  auto up = reference::Resize2x(in, false, true);
  auto inP = Pack(in, cin), addP = Pack(addend, cadd);
  // Half-pixel centres: output v samples input (v + 0.5) / 2 - 0.5, clamped.
  auto taps = [](int v, int size, int* lo, int* hi, float* t) {
    const float x = (float(v) + 0.5f) * 0.5f - 0.5f;
    *lo = std::max(int(std::floor(x)), 0);
    *hi = std::min(int(std::ceil(x)), size - 1);
    *t = x - float(*lo);
  };
  std::vector<int> x0(size_t(2 * w)), x1(size_t(2 * w));
  std::vector<float> tx(size_t(2 * w));
  for (int x = 0; x < 2 * w; ++x) taps(x, w, &x0[size_t(x)], &x1[size_t(x)], &tx[size_t(x)]);
  for (bool withAddend : {false, true}) {
    SCOPED_TRACE(withAddend ? "with addend" : "upsampling alone");
    const auto sum = reference::Add(reference::PadChannels(up, cadd - cin), addend);
    const auto want = withAddend ? reference::Relu(sum) : up;
    for (const KernelSet* k : AllSets()) {
      SCOPED_TRACE(k->name);
      std::vector<float> out(size_t(2 * h) * 2 * w * ocs, -7.0f);
      for (int y = 0; y < 2 * h; ++y) {
        int y0, y1;
        ResizeRowParams r;
        taps(y, h, &y0, &y1, &r.ty);
        r.lo = inP.data() + size_t(y0) * w * cin;
        r.hi = inP.data() + size_t(y1) * w * cin;
        r.x0 = x0.data();
        r.x1 = x1.data();
        r.tx = tx.data();
        r.n = 2 * w;
        r.ics = cin;
        if (withAddend) {
          r.add = addP.data() + size_t(y) * 2 * w * cadd;
          r.acs = cadd;
        }
        r.out = out.data() + size_t(y) * 2 * w * ocs;
        r.ocs = ocs;
        r.relu = withAddend;
        k->resizeRow(r);
      }
      ExpectMatches(out, ocs, want);
    }
  }
}

}  // namespace
}  // namespace ov::detector
