// The soak's growth verdict on samples made by hand: what it judges and
// what it leaves out.
#include "tools/visagrid/soak_growth.h"

#include <gtest/gtest.h>

#include <vector>

namespace visagrid {
namespace {

constexpr uint64_t kMb = 1024 * 1024;

struct Release {
  int frame;
  double residentMb;
  bool resizedInShow;
  uint64_t moduleKb;
};

std::vector<MemorySample> Releases(std::initializer_list<Release> releases) {
  std::vector<MemorySample> samples;
  for (const Release& r : releases) {
    MemorySample s;
    s.frame = r.frame;
    s.live = false;
    s.resizedInShow = r.resizedInShow;
    s.resident = static_cast<uint64_t>(r.residentMb * kMb);
    s.module.liveBytes = r.moduleKb * 1024;
    samples.push_back(s);
  }
  return samples;
}

TEST(SoakGrowth, ResidentMemoryIsJudgedOnShowsNotResizedWhileTheyDrew) {
  const GrowthLimits limits{8.0, 256.0};
  struct Case {
    const char* what;
    std::vector<MemorySample> samples;
    bool residentTooMuch;
    int warmFrame, endFrame;
  };
  const Case cases[] = {
      // The 2,000-frame CI soak's shape: the driver holds more after each
      // resized show, and lets go in the next.
      {"resized shows held higher",
       Releases({{250, 87, false, 3300}, {500, 105, true, 3300}, {750, 87, false, 3300}, {1000, 87.6, false, 3300},
                 {1250, 113, true, 3300}, {1500, 87.4, false, 3300}, {1750, 87.6, false, 3300},
                 {2000, 106, true, 3300}}),
       false, 750, 1750},
      {"growth in the unresized shows",
       Releases({{750, 87, false, 3300}, {1000, 92, false, 3300}, {1250, 113, true, 3300}, {1500, 97, false, 3300}}),
       true, 750, 1500},
  };
  for (const Case& c : cases) {
    const GrowthVerdict verdict = JudgeGrowth(c.samples, 700, 700, limits, true);
    EXPECT_TRUE(verdict.residentMeasured) << c.what;
    EXPECT_EQ(verdict.residentTooMuch, c.residentTooMuch) << c.what;
    EXPECT_EQ(verdict.warmFrame, c.warmFrame) << c.what;
    EXPECT_EQ(verdict.endFrame, c.endFrame) << c.what;
  }
}

// The module's own heap is counted exactly, so every release counts for it,
// resized shows included.
TEST(SoakGrowth, ModuleHeapIsJudgedOnEveryRelease) {
  const GrowthLimits limits{8.0, 256.0};
  const auto samples = Releases({{750, 87, false, 3300}, {1000, 87, false, 3310}, {1250, 87, true, 3900}});
  const GrowthVerdict verdict = JudgeGrowth(samples, 700, 700, limits, true);
  EXPECT_TRUE(verdict.moduleTooMuch);
  EXPECT_NEAR(verdict.moduleReleasedKb, 600.0, 0.01);
  EXPECT_FALSE(JudgeGrowth(samples, 700, 700, limits, false).moduleTooMuch) << "not the counting build";
}

// During shows a sample can catch a worker's result in hand: one such
// sample at either end of the span does not make a growth, a steady one
// does. A detection worker's scratch appears with its first detection and
// stays while it lives: counted apart, it is no growth; the same bytes held
// by anything else are.
TEST(SoakGrowth, ModuleHeapDuringShowsIsJudgedOnTheMediansOfTheSpansHalves) {
  const GrowthLimits limits{8.0, 256.0, 256.0};
  auto show = [](std::vector<uint64_t> moduleKb, std::vector<uint64_t> scratchKb = {}) {
    std::vector<MemorySample> samples = Releases({{750, 87, false, 3300}, {1000, 87, false, 3300}});
    int frame = 760;
    for (size_t i = 0; i < moduleKb.size(); ++i) {
      MemorySample s;
      s.frame = frame;
      frame += 40;
      s.live = true;
      s.module.liveBytes = moduleKb[i] * 1024;
      s.module.detectorScratchBytes = i < scratchKb.size() ? scratchKb[i] * 1024 : 0;
      samples.push_back(s);
    }
    return samples;
  };
  const std::vector<uint64_t> secondWorkerStarts = {30000, 30100, 30000, 33300, 33400, 33300};
  struct Case {
    const char* what;
    std::vector<MemorySample> samples;
    bool tooMuch;
  };
  const Case cases[] = {
      {"a low first sample", show({12000, 18500, 18400, 18600, 18500, 18450}), false},
      {"a decoded logo in the last sample", show({18500, 18400, 18600, 18500, 18450, 33800}), false},
      {"a steady leak", show({18500, 18600, 18700, 18900, 19000, 19100}), true},
      {"a second worker's scratch", show(secondWorkerStarts, {3100, 3100, 3100, 6400, 6400, 6400}), false},
      {"the same bytes not the workers'", show(secondWorkerStarts), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeGrowth(c.samples, 700, 700, limits, true).moduleTooMuch, c.tooMuch) << c.what;
}

TEST(SoakGrowth, TooFewUnresizedReleasesAreNotJudged) {
  const auto samples = Releases({{750, 87, true, 3300}, {1000, 87, false, 3300}, {1250, 200, true, 3300}});
  const GrowthVerdict verdict = JudgeGrowth(samples, 700, 700, GrowthLimits{8.0, 256.0}, true);
  EXPECT_TRUE(verdict.measured);
  EXPECT_FALSE(verdict.residentMeasured);
  EXPECT_FALSE(verdict.residentTooMuch);
}

}  // namespace
}  // namespace visagrid
