// A crowd of 24 real faces (the most the crop pass refines) and the marked
// photos through the whole detector: kernel sets that differ only in their
// vector widths or instructions, and the crop pass sampling from the frame's bytes or from a
// float copy, find the same faces to the bit; so does a workspace that
// other frames of other sizes went through first (the detection workers take
// turns on a few shared ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "crowd.h"
#include "detector/detector.h"
#include "detector/kernels_reference.h"
#include "detector/frame.h"
#include "detector/workspace.h"
#include "photos.h"

namespace ov::detector {
namespace {

struct SetPair {
  const char* name;
  const KernelSet* (*a)();
  const KernelSet* (*b)();
};

const SetPair kPairs[] = {
    {"AVX2 / AVX-512", &Avx2Kernels, &Avx512Kernels},
    {"bfloat16 8-lane / 16-lane pair products", &Bf16NarrowKernels, &Bf16Kernels},
    {"8-bit integers by vpmaddubsw / by vpdpbusd", &Avx2Int8Kernels, &VnniInt8Kernels},
};

void ExpectSameFaces(const std::vector<Face>& a, const std::vector<Face>& b) {
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Face)), 0);
}

TEST(CrowdOf24Faces, EquivalentKernelSetsFindTheSameFaces) {
  for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 360}}) {
    const std::vector<unsigned char> frame = testing::CrowdFrame(w, h, 24);
    ASSERT_FALSE(frame.empty()) << "marked photos missing (run scripts/setup)";
    for (const SetPair& p : kPairs) {
      SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(w) + " x " + std::to_string(h));
      if (!p.a() || !p.b()) continue;   // this CPU lacks one of them
      const DetectorSetup setup = DefaultSetup();
      Workspace& ws = ThreadWorkspace();
      const std::vector<Face> a = DetectFaces(ws, frame.data(), w, h, w * 3, *p.a(), setup);
      const std::vector<Face> b = DetectFaces(ws, frame.data(), w, h, w * 3, *p.b(), setup);
      EXPECT_GE(a.size(), 20u);   // a crowd: the crop pass ran on most of it
      ExpectSameFaces(a, b);
    }
  }
}

// The crowd's small faces (one sample per crop pixel), and the photos at
// 1280 x 720, whose large faces take several samples per crop pixel, and
// whose largest exceed the float copy's cap.
TEST(CropSampling, FloatCopyOfTheFrameGivesTheBytesFaces) {
  std::vector<std::vector<unsigned char>> frames;
  std::vector<std::pair<int, int>> sizes;
  for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 360}}) {
    frames.push_back(testing::CrowdFrame(w, h, 24));
    sizes.push_back({w, h});
  }
  std::string error;
  for (const testing::Photo& p : testing::LoadMarkedPhotos(&error)) {
    std::vector<unsigned char> rgb, scaled, bgr;
    int w = 0, h = 0;
    if (!testing::LoadRgb(p.path, &rgb, &w, &h)) continue;
    int cw = 0, ch = 0;
    CaptureSize(w, h, 1280L * 720, &cw, &ch);
    ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
    ToBgr(scaled.data(), cw, ch, 3, &bgr);
    frames.push_back(bgr);
    sizes.push_back({cw, ch});
  }
  ASSERT_GT(frames.size(), 2u) << "marked photos missing (run scripts/setup)";
  DetectorSetup bytes = DefaultSetup(), patch = DefaultSetup();
  bytes.crop.samplePatch = false;
  Workspace& ws = ThreadWorkspace();
  size_t faces = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto [w, h] = sizes[i];
    ASSERT_FALSE(frames[i].empty());
    SCOPED_TRACE("frame " + std::to_string(i) + ", " + std::to_string(w) + " x " + std::to_string(h));
    const std::vector<Face> a = DetectFaces(ws, frames[i].data(), w, h, w * 3, BestKernels(), bytes);
    const std::vector<Face> b = DetectFaces(ws, frames[i].data(), w, h, w * 3, BestKernels(), patch);
    ExpectSameFaces(a, b);
    faces += a.size();
  }
  EXPECT_GE(faces, 60u);   // the crowds' and the photos' faces were refined
}

// Each frame on a fresh workspace, then on one that every frame went through
// before, its float memory then filled with NaN: a value left from an earlier
// frame that reached a result would show.
TEST(SharedWorkspace, FramesBeforeLeaveNoTraceInTheFaces) {
  std::vector<std::vector<unsigned char>> frames;
  std::vector<std::pair<int, int>> sizes;
  for (auto [w, h] : {std::pair{640, 360}, std::pair{320, 240}, std::pair{1280, 720}}) {
    frames.push_back(testing::CrowdFrame(w, h, 24));
    ASSERT_FALSE(frames.back().empty()) << "marked photos missing (run scripts/setup)";
    sizes.push_back({w, h});
  }
  const DetectorSetup setup = DefaultSetup();
  Workspace shared;
  for (size_t i = 0; i < frames.size(); ++i)
    DetectFaces(shared, frames[i].data(), sizes[i].first, sizes[i].second, sizes[i].first * 3,
                BestKernels(), setup);
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto [w, h] = sizes[i];
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Workspace fresh;
    const std::vector<Face> a = DetectFaces(fresh, frames[i].data(), w, h, w * 3, BestKernels(), setup);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::fill(shared.arena.begin(), shared.arena.end(), nan);
    std::fill(shared.cropArenas.begin(), shared.cropArenas.end(), nan);
    std::fill(shared.cropPatch.begin(), shared.cropPatch.end(), nan);
    const std::vector<Face> b = DetectFaces(shared, frames[i].data(), w, h, w * 3, BestKernels(), setup);
    EXPECT_GE(a.size(), 20u);
    ExpectSameFaces(a, b);
  }
}

}  // namespace
}  // namespace ov::detector
