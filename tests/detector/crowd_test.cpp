// A crowd of 24 real faces (the most the crop pass refines) and the marked
// photos through the whole detector: kernel sets that differ only in their
// vector widths or instructions, and the crop pass sampling from the frame's bytes or from a
// float copy, find the same faces to the bit; so does a workspace that
// other frames of other sizes went through first (the detection workers take
// turns on a few shared ones). Faces the whole frame rates as certain keep
// their place whatever the crop says, and beyond the eye budget their
// whole-frame estimate.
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
#include "detector/refine.h"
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

bool SameFace(const Face& a, const Face& b) { return std::memcmp(&a, &b, sizeof(Face)) == 0; }

// A candidate on plain grey, which no crop confirms: kept as it is when its
// whole-frame score is certain and it is wide enough, dropped otherwise.
TEST(CertainFaces, AreKeptWhateverTheirCropSays) {
  constexpr int w = 320, h = 240;
  const std::vector<unsigned char> grey(size_t(w) * h * 3, 128);
  const CropPass crop = DefaultSetup().crop;
  struct Case {
    float score, width;
    bool kept;
  };
  const Case cases[] = {
      {crop.certain, 40, true},
      {0.99f, 40, true},
      {0.99f, crop.certainWidth, true},
      {crop.certain - 0.01f, 40, false},
      {0.99f, crop.certainWidth - 1, false},
  };
  Workspace& ws = ThreadWorkspace();
  for (const Case& c : cases) {
    SCOPED_TRACE("score " + std::to_string(c.score) + ", " + std::to_string(c.width) + " px");
    Face f;
    f.score = c.score;
    f.x = 140;
    f.y = 100;
    f.w = f.h = c.width;
    const float eyes[4] = {f.x + 0.3f * f.w, f.y + 0.3f * f.h, f.x + 0.7f * f.w, f.y + 0.3f * f.h};
    std::copy(eyes, eyes + 4, f.kp);
    std::vector<Face> faces{f};
    RefineFaces(ws, grey.data(), w, h, w * 3, BestKernels(), crop, &faces);
    if (c.kept) {
      ASSERT_EQ(faces.size(), 1u);
      EXPECT_TRUE(SameFace(faces[0], f));
    } else {
      EXPECT_TRUE(faces.empty());
    }
  }
}

// In the crowd, the certain faces beyond the eye crops the budget allows
// keep their whole-frame estimate to the bit; the ones before are refined.
TEST(CertainFaces, BeyondTheEyeBudgetKeepTheirWholeFrameEstimate) {
  constexpr int w = 640, h = 360;
  const std::vector<unsigned char> frame = testing::CrowdFrame(w, h, 24);
  ASSERT_FALSE(frame.empty()) << "marked photos missing (run scripts/setup)";
  DetectorSetup wholeOnly = DefaultSetup();
  wholeOnly.crop.net = nullptr;
  Workspace& ws = ThreadWorkspace();
  const std::vector<Face> candidates = DetectFaces(ws, frame.data(), w, h, w * 3, BestKernels(), wholeOnly);
  CropPass crop = DefaultSetup().crop;
  crop.eyeCrops = 3;
  crop.eyeBudget = 0;
  crop.crowdBudget = false;   // the first eyeCrops whatever the crowd
  std::vector<Face> faces = candidates;
  RefineFaces(ws, frame.data(), w, h, w * 3, BestKernels(), crop, &faces);
  int certain = 0, refined = 0;
  for (const Face& c : candidates) {
    if (c.score < crop.certain || c.w < crop.certainWidth) continue;
    const bool asFound =
        std::any_of(faces.begin(), faces.end(), [&](const Face& f) { return SameFace(f, c); });
    if (certain++ < crop.eyeCrops) refined += asFound ? 0 : 1;
    else EXPECT_TRUE(asFound) << "certain face " << certain;
  }
  EXPECT_GE(certain, 8);   // the crowd has enough certain faces to show the budget
  EXPECT_GE(refined, 2);   // and the first ones did get their eye crops
}

// Held to the crowd budget, the certain faces cropped for their eyes are the
// best ones, as many as fade out of eyeCrops as the certain faces grow
// beyond it plus those the budget leaves after the verdicts' crops; every
// other certain face keeps its whole-frame estimate to the bit.
TEST(CertainFaces, ACrowdsEyeCropsFadeAndComeAfterTheVerdicts) {
  constexpr int w = 640, h = 360;
  const std::vector<unsigned char> frame = testing::CrowdFrame(w, h, 24);
  ASSERT_FALSE(frame.empty()) << "marked photos missing (run scripts/setup)";
  DetectorSetup wholeOnly = DefaultSetup();
  wholeOnly.crop.net = nullptr;
  Workspace& ws = ThreadWorkspace();
  const std::vector<Face> all = DetectFaces(ws, frame.data(), w, h, w * 3, BestKernels(), wholeOnly);
  CropPass base = DefaultSetup().crop;
  base.eyeCrops = 3;
  base.certain = 0.7f;   // leaves the crowd a few faces to judge
  auto certain = [&](const Face& f) { return f.score >= base.certain && f.w >= base.certainWidth; };
  std::vector<Face> certainOnly;
  int verdicts = 0;
  for (const Face& f : all) {
    if (certain(f)) certainOnly.push_back(f);
    else ++verdicts;
  }
  ASSERT_GE(certainOnly.size(), 10u);
  ASSERT_GE(verdicts, 1);   // the whole crowd has faces to judge
  // A certain face its crop does not confirm comes out as found, cropped or
  // not: such faces say nothing about the count.
  CropPass everyCrop = base;
  everyCrop.eyeBudget = 1e9f;
  std::vector<Face> refinedAll = all;
  RefineFaces(ws, frame.data(), w, h, w * 3, BestKernels(), everyCrop, &refinedAll);
  auto asFoundIn = [](const Face& f, const std::vector<Face>& list) {
    return std::any_of(list.begin(), list.end(), [&](const Face& g) { return SameFace(f, g); });
  };
  const double crop = double(base.size) * base.size, frameArea = double(w) * h;
  struct Case {
    const char* name;
    int certainFaces;     // the best certain ones only; 0: the whole crowd
    double budgetCrops;   // the budget in crops beyond the verdicts' (-1: none at all)
    int eyeCrops;         // the certain faces refined, the best first
  };
  const Case cases[] = {
      {"a few faces: each", 2, -1, 2},
      {"eyeCrops faces: each", 3, -1, 3},
      {"one more: one fewer", 4, -1, 2},
      {"twice eyeCrops: none", 6, -1, 0},
      {"the crowd, no budget: none", 0, -1, 0},
      {"the crowd, the verdicts' budget: none", 0, 0, 0},
      {"the crowd, one crop more: the best face", 0, 1, 1},
      {"the crowd, three crops more: the best three", 0, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Face> candidates =
        c.certainFaces > 0 ? std::vector<Face>(certainOnly.begin(), certainOnly.begin() + c.certainFaces)
                           : all;
    CropPass p = base;
    const double crops = (c.certainFaces > 0 ? 0 : verdicts) + c.budgetCrops + 0.5;
    p.eyeBudget = c.budgetCrops < 0 ? 0.0f : float(crops * crop / frameArea);
    std::vector<Face> faces = candidates;
    RefineFaces(ws, frame.data(), w, h, w * 3, BestKernels(), p, &faces);
    int seen = 0;
    for (const Face& f : candidates) {
      if (!certain(f)) continue;
      if (!asFoundIn(f, refinedAll)) {
        EXPECT_EQ(asFoundIn(f, faces), seen >= c.eyeCrops) << "certain face " << seen;
      }
      ++seen;
    }
  }
}

// Every face given the smaller crop by width finds what one crop size of
// that side finds: the second plan and its arenas hold nothing of the first.
TEST(TwoCropSides, SmallerSideByWidthMatchesThatSideAlone) {
  constexpr int w = 640, h = 360;
  const std::vector<unsigned char> frame = testing::CrowdFrame(w, h, 24);
  ASSERT_FALSE(frame.empty()) << "marked photos missing (run scripts/setup)";
  DetectorSetup byWidth = EveryFaceSetup(), alone = EveryFaceSetup();
  byWidth.crop.smallCropBelow = 1e9f;   // every face
  alone.crop.size = byWidth.crop.smallSize;
  alone.crop.context = byWidth.crop.smallSizeContext;
  Workspace& ws = ThreadWorkspace();
  const std::vector<Face> a = DetectFaces(ws, frame.data(), w, h, w * 3, BestKernels(), byWidth);
  const std::vector<Face> b = DetectFaces(ws, frame.data(), w, h, w * 3, BestKernels(), alone);
  EXPECT_GE(a.size(), 20u);
  ExpectSameFaces(a, b);
}

}  // namespace
}  // namespace ov::detector
