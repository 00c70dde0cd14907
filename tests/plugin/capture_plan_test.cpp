/*
 * Checks the capture arithmetic and decision rules on plain numbers, with no GL context or worker
 * thread. Sizes and texture limits are compared with fixed results. The start-or-poll decision is
 * fed hand-made situations, first one at a time and then as a run of frames in which each capture
 * sets the time the next is measured from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "plugin/core/capture_plan.h"

namespace visagrid {
namespace {

TEST(CaptureSize, FollowsTheDetectionBudgetKeepsAspectAndNeverEnlarges) {
  struct Case {
    int viewportW, viewportH;
    double detection;
    int w, h;
  } cases[] = {
      {1920, 1080, 0, 368, 207},   {1920, 1080, 1, 640, 360},   {1920, 1080, 4, 1920, 1080},
      {1024, 768, 0, 320, 240},    {1024, 768, 3, 1024, 768},   {100, 50, 1, 100, 64},
      {0, 0, 1, 64, 64},           {-5, 300, 1, 64, 300},       {1920, 1080, 0.49, 368, 207},
      {1920, 1080, 0.5, 640, 360}, {1920, 1080, -3, 368, 207},  {1920, 1080, 99, 1920, 1080},
      {1000, 1000, 0, 276, 277},   {3000, 10, 0, 3000, 64},
  };
  for (const Case& c : cases) {
    const CaptureSize size = CaptureSizeFor(c.viewportW, c.viewportH, c.detection);
    EXPECT_EQ(size.width, c.w) << c.viewportW << "x" << c.viewportH << " @" << c.detection;
    EXPECT_EQ(size.height, c.h) << c.viewportW << "x" << c.viewportH << " @" << c.detection;
    EXPECT_EQ(size.width % 4, 0);
  }
}

TEST(CaptureSize, NotANumberPicksTheFirstBudget) {
  const CaptureSize size = CaptureSizeFor(1920, 1080, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(size.width, 368);
  EXPECT_EQ(size.height, 207);
}

// With the last capture at 10 ms, 49 ms is 39 ms on and too early, while 50 ms is exactly 40 and
// starts one. Sync mode drops the spacing but still waits for a busy worker. A last time of 0
// means no capture yet, so 1 ms is late enough.
TEST(CaptureAction, PollsOnlyForAnIdleWorkerAndSpacesCapturesByFortyMilliseconds) {
  const int64_t ms = 1'000'000;
  struct Case {
    bool inFlight, busy;
    int64_t now, last;
    bool sync;
    CaptureAction action;
  } cases[] = {
      {true, false, 100 * ms, 10 * ms, false, CaptureAction::kPollReadback},
      {true, true, 100 * ms, 10 * ms, false, CaptureAction::kNone},
      {true, false, 11 * ms, 10 * ms, true, CaptureAction::kPollReadback},
      {false, true, 100 * ms, 10 * ms, false, CaptureAction::kNone},
      {false, true, 100 * ms, 10 * ms, true, CaptureAction::kNone},
      {false, false, 49 * ms, 10 * ms, false, CaptureAction::kNone},
      {false, false, 50 * ms, 10 * ms, false, CaptureAction::kStartCapture},
      {false, false, 11 * ms, 10 * ms, true, CaptureAction::kStartCapture},
      {false, false, 1 * ms, 0, false, CaptureAction::kStartCapture},  // never captured
  };
  for (const Case& c : cases) {
    CaptureSituation s;
    s.readbackInFlight = c.inFlight;
    s.workerBusy = c.busy;
    s.now = c.now;
    s.lastCaptureTime = c.last;
    s.syncMode = c.sync;
    EXPECT_EQ(DecideCaptureAction(s), c.action)
        << c.inFlight << c.busy << " " << c.now << " " << c.last << " " << c.sync;
  }
}

// Frames every 10 ms while the worker stays busy for a stretch: no capture
// in between, and the next one on the first frame both idle and 40 ms on.
TEST(CaptureAction, BusyWorkerHoldsCapturesBack) {
  const int64_t ms = 1'000'000;
  CaptureSituation s;
  s.lastCaptureTime = 1000 * ms;
  std::vector<int64_t> captures;
  for (int64_t t = 1010; t <= 1100; t += 10) {
    s.now = t * ms;
    // Busy through 1050, so 1060 is the first idle frame and already 60 ms after 1000. The next
    // three frames are only 10 to 30 ms later, which leaves 1100.
    s.workerBusy = t < 1060;
    if (DecideCaptureAction(s) == CaptureAction::kStartCapture) {
      captures.push_back(t);
      s.lastCaptureTime = s.now;
    }
  }
  EXPECT_EQ(captures, (std::vector<int64_t>{1060, 1100}));
}

TEST(CaptureMaxUV, SamplesOnlyThePictureAreaOfAPaddedTexture) {
  const MaxUV padded = CaptureMaxUV(1280, 720, 2048, 1024);
  EXPECT_FLOAT_EQ(padded.u, 0.625f);
  EXPECT_FLOAT_EQ(padded.v, 0.703125f);
  // A texture size of zero or less cannot be divided by, so both limits fall back to 1, the whole
  // texture.
  const MaxUV broken = CaptureMaxUV(1280, 720, 0, -1);
  EXPECT_EQ(broken.u, 1.0f);
  EXPECT_EQ(broken.v, 1.0f);
}

}  // namespace
}  // namespace visagrid
