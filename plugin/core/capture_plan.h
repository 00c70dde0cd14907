// The decisions of the capture step that need no GL: how large the
// down-scaled copy is for a viewport and a `Detection` setting, and what the
// step does this frame (poll the read-back in flight, start a new capture,
// or nothing). The GL side draws, reads back and fences what this decides.
#pragma once
#include <cstdint>

namespace visagrid {

constexpr int kDetectionOptions = 5;
// Minimum nanoseconds between capture starts (outside synchronous mode).
constexpr int64_t kCaptureSpacingNs = 40'000'000;
// Read-back wait in synchronous mode; the normal path polls with 0.
constexpr int64_t kSyncReadbackTimeoutNs = 5'000'000'000;
// Smallest capture edge, so tiny viewports still give the detector a picture.
constexpr int kMinCaptureEdge = 64;

// Pixel budget of a `Detection` element index (clamped to 0..4).
int64_t DetectionBudget(int element);

struct CaptureSize {
  int width = 0;
  int height = 0;
};
// Viewport scaled to the budget of `detection` (the raw parameter value),
// keeping its aspect, never enlarged; at least 64 on each edge, width a
// multiple of 4.
CaptureSize CaptureSizeFor(int viewportWidth, int viewportHeight, double detection);

enum class CaptureAction {
  kNone,          // worker busy, read-back still owed to a busy worker, or too soon
  kPollReadback,  // a read-back is in flight and the worker is idle
  kStartCapture,
};

struct CaptureSituation {
  bool readbackInFlight = false;  // captureFence set
  bool workerBusy = false;        // framePending
  int64_t now = 0;                // steady clock, ns
  int64_t lastCaptureTime = 0;    // 0 = never captured
  bool syncMode = false;
};
CaptureAction DecideCaptureAction(const CaptureSituation& situation);

// maxUV of the downscale program: the picture's share of its allocated
// texture, so a padded (e.g. power-of-two) allocation is sampled only inside
// the picture. A zero or negative allocation reads as the picture size.
struct MaxUV {
  float u = 1;
  float v = 1;
};
MaxUV CaptureMaxUV(int pictureWidth, int pictureHeight, int allocatedWidth, int allocatedHeight);

}  // namespace visagrid
