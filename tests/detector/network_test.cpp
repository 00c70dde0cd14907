// The whole network, fused and vectorised, against the plain reference
// interpreter; and the vector kernels against the portable ones.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "detector/detector.h"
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

  std::vector<const KernelSet*> sets = {&PortableKernels()};
  if (Avx2Kernels()) sets.push_back(Avx2Kernels());
  for (const KernelSet* k : sets) {
    SCOPED_TRACE(k->name);
    std::vector<float> scores, boxes;
    RunRaw(ThreadWorkspace(), net, pic.data(), c.w, c.h, c.w * 3, *k, &scores, &boxes);
    ExpectClose(scores, refScores, 2e-3f, "scores");
    ExpectClose(boxes, refBoxes, 2e-3f, "boxes");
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
                                           // chains (network.cpp)
                                           Case{"face_detection_full_range.tflite", 419, 317}));

}  // namespace
}  // namespace ov::detector
