// The whole network, fused and vectorised, against the plain reference
// interpreter, with each kernel set this CPU runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "detector/detector.h"
#include "detector/kernels_reference.h"
#include "detector/network.h"
#include "detector/tflite_reader.h"
#include "reference.h"

namespace ov::detector {
namespace {

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), {});
}

std::string ModelPath(const char* name) {
  return std::string(OV_NODE_MODULES) + "/@mediapipe/face_detection/" + name;
}

// A picture with some structure: smooth gradients plus noise.
std::vector<unsigned char> TestPicture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-40, 40);
  std::vector<unsigned char> p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int v = 128 + int(90 * std::sin(0.05 * x * (c + 1) + 0.07 * y)) + noise(rng);
        p[(size_t(y) * w + x) * 3 + c] = (unsigned char)std::min(255, std::max(0, v));
      }
  return p;
}

reference::Tensor ReferenceInput(const std::vector<unsigned char>& bgr, int w, int h) {
  reference::Tensor t;
  t.h = h;
  t.w = w;
  t.c = 3;
  t.v.assign(size_t(h) * w * 3, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        t.at(y, x, c) = float(bgr[(size_t(y) * w + x) * 3 + size_t(2 - c)]) / 127.5f - 1.0f;
  return t;
}

void ExpectClose(const std::vector<float>& a, const std::vector<float>& b, float tol,
                 const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  float worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    float d = std::fabs(a[i] - b[i]) / (1.0f + std::fabs(b[i]));
    if (d > worst) {
      worst = d;
      at = i;
    }
  }
  EXPECT_LE(worst, tol) << what << " at " << at << ": " << a[at] << " vs " << b[at];
}

struct Case {
  const char* file;
  int w, h;
};

class NetworkVsReference : public ::testing::TestWithParam<Case> {};

TEST_P(NetworkVsReference, FusedNetworkMatchesPlainOperators) {
  const Case c = GetParam();
  std::vector<unsigned char> bytes = ReadFile(ModelPath(c.file));
  ASSERT_FALSE(bytes.empty());
  TfModel model;
  std::string err;
  ASSERT_TRUE(ParseModel(bytes.data(), bytes.size(), &model, &err)) << err;
  Network net;
  ASSERT_TRUE(net.Build(model, &err)) << err;

  auto pic = TestPicture(c.w, c.h, 7);
  std::vector<float> refScores, refBoxes;
  reference::RunModel(model, ReferenceInput(pic, c.w, c.h), &refScores, &refBoxes);

  for (const KernelSet* k : RunnableKernelSets()) {
    SCOPED_TRACE(k->name);
    std::vector<float> scores, boxes;
    RunRaw(ThreadWorkspace(), net, pic.data(), c.w, c.h, c.w * 3, *k, &scores, &boxes);
    // Products from bfloat16 operands: on this face-less picture the raw
    // logits move by up to 0.35 and the raw offsets by up to half a pixel
    // (measured); a wrong product would be off by whole units. The marked
    // photos' faces (accuracy_test) come out as with float.
    ExpectClose(scores, refScores, k->bf16 ? 0.1f : 2e-3f, "scores");
    ExpectClose(boxes, refBoxes, k->bf16 ? 1.0f : 2e-3f, "boxes");
  }
  // Built as above (no byte weights) the 8-bit integer sets multiply in
  // float, within the float tolerance (checked above). With byte weights, on
  // the model the detector runs: raw offsets move by up to 1.13 px
  // (measured; twice the bfloat16 set's), logits by up to 0.11 (bytes and
  // bfloat16 together). The short-range model's offsets would move by up to
  // 12 px (its 96-channel blocks), so it is built without them.
  if (std::string(c.file) != "face_detection_full_range.tflite") return;
  Network withBytes;
  ASSERT_TRUE(withBytes.Build(model, &err, true)) << err;
  for (const KernelSet* k : {Avx2Int8Kernels(), VnniInt8Kernels(), Avx512Int8Kernels()}) {
    if (!k) continue;
    SCOPED_TRACE(k->name);
    std::vector<float> scores, boxes;
    RunRaw(ThreadWorkspace(), withBytes, pic.data(), c.w, c.h, c.w * 3, *k, &scores, &boxes);
    ExpectClose(scores, refScores, 0.15f, "scores");
    ExpectClose(boxes, refBoxes, 1.5f, "boxes");
  }
}

INSTANTIATE_TEST_SUITE_P(Models, NetworkVsReference,
                         ::testing::Values(Case{"face_detection_short_range.tflite", 128, 128},
                                           Case{"face_detection_full_range.tflite", 192, 192},
                                           Case{"face_detection_short_range.tflite", 101, 75},
                                           Case{"face_detection_full_range.tflite", 97, 70},
                                           // odd only from the third level down (the
                                           // 4x-shrunk pass of a 640 x 360 frame)
                                           Case{"face_detection_full_range.tflite", 160, 90},
                                           // big enough for the layers to run as row-band
                                           // chains (network_plan.cpp)
                                           Case{"face_detection_full_range.tflite", 419, 317}));

// The picture as the network's input in an arena of the plan.
void FillPicture(const Network& net, const Plan& plan, float* arena,
                 const std::vector<unsigned char>& pic) {
  float* in = net.View(plan, arena, net.input()).data;
  for (size_t i = 0; i < pic.size(); i += 3)
    for (int c = 0; c < 3; ++c) in[i + size_t(c)] = float(pic[i + size_t(2 - c)]) / 127.5f - 1.0f;
}

// Every head tensor's channels, pixel by pixel.
std::vector<std::vector<float>> HeadValues(const Network& net, const Plan& plan, float* arena) {
  std::vector<std::vector<float>> heads;
  for (const Head& hd : net.heads())
    for (int t : {hd.cls, hd.reg}) {
      const TensorView v = net.View(plan, arena, t);
      std::vector<float> values;
      for (size_t px = 0; px < size_t(v.h) * size_t(v.w); ++px)
        values.insert(values.end(), v.data + px * size_t(v.cs), v.data + px * size_t(v.cs) + v.c);
      heads.push_back(std::move(values));
    }
  return heads;
}

void ExpectSameBits(const std::vector<std::vector<float>>& a,
                    const std::vector<std::vector<float>>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(a[i].size() == b[i].size() &&
                std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(float)) == 0)
        << "head tensor " << i;
}

// Ring tensors (network.h) change where rows live, not the arithmetic: on
// frames big enough for chains at several pyramid levels, the heads must be
// the same bits as with every tensor whole, with a much smaller arena.
TEST(NetworkRings, SameBitsAsWholeTensorsInLessMemory) {
  const Network* net = FullRangeNetwork();
  ASSERT_NE(net, nullptr);
  for (auto [w, h] : {std::pair{640, 360}, std::pair{1280, 720}, std::pair{1917, 1083}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const auto pic = TestPicture(w, h, 11);
    std::vector<std::vector<float>> heads[2];
    size_t arenaFloats[2] = {};
    for (int rings = 0; rings < 2; ++rings) {
      Plan plan;
      ASSERT_TRUE(net->MakePlan(h, w, &plan, rings == 1));
      arenaFloats[rings] = plan.arenaFloats;
      std::vector<float> arena(plan.arenaFloats, std::nanf(""));
      FillPicture(*net, plan, arena.data(), pic);
      net->Run(plan, arena.data(), BestKernels());
      heads[rings] = HeadValues(*net, plan, arena.data());
    }
    ExpectSameBits(heads[0], heads[1]);
    EXPECT_LT(double(arenaFloats[1]), 0.6 * double(arenaFloats[0]));
  }
}

// Several arenas run together (the face crops) each get the bits they get
// alone: on a crop's plan, and on a frame's with chains before the layers
// that run across the arenas.
TEST(NetworkBatch, EachArenaGetsWhatItGetsAlone) {
  const Network* net = FullRangeNetwork();
  ASSERT_NE(net, nullptr);
  for (auto [w, h] : {std::pair{96, 96}, std::pair{320, 240}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Plan plan;
    ASSERT_TRUE(net->MakePlan(h, w, &plan));
    constexpr int kCount = 3;
    std::vector<float> arenas[kCount];
    float* pointers[kCount];
    std::vector<std::vector<float>> alone[kCount];
    for (int i = 0; i < kCount; ++i) {
      arenas[i].assign(plan.arenaFloats, std::nanf(""));
      pointers[i] = arenas[i].data();
      FillPicture(*net, plan, pointers[i], TestPicture(w, h, 20 + unsigned(i)));
      net->Run(plan, pointers[i], BestKernels());
      alone[i] = HeadValues(*net, plan, pointers[i]);
      arenas[i].assign(plan.arenaFloats, std::nanf(""));
      FillPicture(*net, plan, pointers[i], TestPicture(w, h, 20 + unsigned(i)));
    }
    net->RunBatch(plan, pointers, kCount, BestKernels());
    for (int i = 0; i < kCount; ++i) {
      SCOPED_TRACE("arena " + std::to_string(i));
      ExpectSameBits(alone[i], HeadValues(*net, plan, pointers[i]));
    }
  }
}

// The heads of both sets, bit for bit, on a frame and on a face crop's size
// (whose maps end at 3 x 3, the matrix products' short tiles).
void ExpectSetsGiveSameBits(const KernelSet* a, const KernelSet* b) {
  const Network* net = FullRangeNetwork();
  ASSERT_NE(net, nullptr);
  for (auto [w, h] : {std::pair{419, 317}, std::pair{96, 96}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const auto pic = TestPicture(w, h, 5);
    std::vector<float> scores[2], boxes[2];
    const KernelSet* sets[2] = {a, b};
    for (int i = 0; i < 2; ++i)
      RunRaw(ThreadWorkspace(), *net, pic.data(), w, h, w * 3, *sets[i], &scores[i], &boxes[i]);
    ASSERT_FALSE(scores[0].empty());
    ASSERT_EQ(scores[0].size(), scores[1].size());
    ASSERT_EQ(boxes[0].size(), boxes[1].size());
    EXPECT_EQ(std::memcmp(scores[0].data(), scores[1].data(), scores[0].size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(boxes[0].data(), boxes[1].data(), boxes[0].size() * sizeof(float)), 0);
  }
}

// The AVX-512 set only widens the vectors: each sum keeps its order, so a
// face found on a CPU with AVX-512 is found with the same bits on one
// without it.
TEST(NetworkKernelSets, Avx512GivesTheAvx2SetsBits) {
  if (!Avx2Kernels() || !Avx512Kernels()) GTEST_SKIP() << "this CPU lacks AVX-512F or AVX2";
  ExpectSetsGiveSameBits(Avx2Kernels(), Avx512Kernels());
}

// The bfloat16 set's pair products in 16-lane vectors run each lane's
// instruction of the 8-lane ones in the same order: the same bits.
TEST(NetworkKernelSets, WidePairProductsGiveTheNarrowOnesBits) {
  if (!Bf16Kernels()) GTEST_SKIP() << "this CPU lacks AVX-512 BF16";
  ExpectSetsGiveSameBits(Bf16NarrowKernels(), Bf16Kernels());
}

// The 8-bit integer sets sum bytes exactly in 32 bits, by two instructions
// or by one: the same bits.
TEST(NetworkKernelSets, VnniGivesTheAvx2Int8SetsBits) {
  if (!Avx2Int8Kernels() || !VnniInt8Kernels()) GTEST_SKIP() << "this CPU lacks AVX-VNNI";
  ExpectSetsGiveSameBits(Avx2Int8Kernels(), VnniInt8Kernels());
}

}  // namespace
}  // namespace ov::detector
