/*
 * Pure calculations without state: capture size, next action and texture share, each derived from
 * the arguments alone.
 */
#include "plugin/core/capture_plan.h"

#include <algorithm>
#include <cmath>

#include "plugin/core/option_index.h"

namespace visagrid {

int64_t DetectionBudget(int element) {
  static constexpr int64_t kBudgets[kDetectionOptions] = {
      320 * 240, 640 * 360, 960 * 540, 1280 * 720, 1920 * 1080};
  return kBudgets[std::clamp(element, 0, kDetectionOptions - 1)];
}

CaptureSize CaptureSizeFor(int viewportWidth, int viewportHeight, double detection) {
  int w = std::max(viewportWidth, 1);
  int h = std::max(viewportHeight, 1);
  const int element = OptionIndex(detection, kDetectionOptions);
  const double scale =
      std::sqrt(static_cast<double>(DetectionBudget(element)) / (static_cast<double>(w) * h));
  // The root spreads the area ratio over both edges. For 1920 x 1080 and a budget of 960 * 540 the
  // ratio is 0.25, the scale 0.5 and the result 960 x 540.
  if (scale < 1.0) {
    w = static_cast<int>(w * scale);
    h = static_cast<int>(h * scale);
  }
  // The minimum is applied before rounding down; being a multiple of 4 itself, it survives. 1366
  // becomes 1364.
  w = std::max(w, kMinCaptureEdge) / 4 * 4;
  h = std::max(h, kMinCaptureEdge);
  return {w, h};
}

CaptureAction DecideCaptureAction(const CaptureSituation& s) {
  // A finished read-back waits while the worker is busy, so a pending frame is not overwritten.
  if (s.readbackInFlight) return s.workerBusy ? CaptureAction::kNone : CaptureAction::kPollReadback;
  if (s.workerBusy) return CaptureAction::kNone;
  if (!s.syncMode && s.lastCaptureTime != 0 && s.now - s.lastCaptureTime < kCaptureSpacingNs)
    return CaptureAction::kNone;
  return CaptureAction::kStartCapture;
}

MaxUV CaptureMaxUV(int pictureWidth, int pictureHeight, int allocatedWidth, int allocatedHeight) {
  auto share = [](int picture, int allocated) {
    if (allocated <= 0 || picture <= 0) return 1.0f;
    // 1920 pixels in a 2048 wide texture give 0.9375.
    return std::min(1.0f, static_cast<float>(picture) / static_cast<float>(allocated));
  };
  return {share(pictureWidth, allocatedWidth), share(pictureHeight, allocatedHeight)};
}

}  // namespace visagrid
