#include "plugin/core/detection_worker.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "plugin/core/detector_result.h"

namespace visagrid {

namespace {
// Runs the thread-end call on every way out of the worker's loop.
class ThreadEndCall {
 public:
  explicit ThreadEndCall(const std::function<void()>& call) : call_(call) {}
  ~ThreadEndCall() {
    if (call_) call_();
  }
  ThreadEndCall(const ThreadEndCall&) = delete;
  ThreadEndCall& operator=(const ThreadEndCall&) = delete;

 private:
  const std::function<void()>& call_;
};

// Holds a limiter slot for the duration of one detector call.
class LimiterSlot {
 public:
  explicit LimiterSlot(DetectionLimiter* limiter) : limiter_(limiter) {}
  ~LimiterSlot() {
    if (limiter_) limiter_->Release();
  }
  LimiterSlot(const LimiterSlot&) = delete;
  LimiterSlot& operator=(const LimiterSlot&) = delete;

 private:
  DetectionLimiter* limiter_;
};
}  // namespace

DetectionWorker::DetectionWorker(DetectionHandoff& handoff, FaceDetector detector, bool syncMode,
                                 DetectionLimiter& limiter)
    : handoff_(handoff), detector_(std::move(detector)), syncMode_(syncMode), limiter_(limiter) {}

DetectionWorker::~DetectionWorker() { Stop(); }

void DetectionWorker::Start() {
  Stop();
  handoff_.ClearStop();
  thread_ = std::thread([this] { Run(); });
}

void DetectionWorker::Stop() {
  handoff_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

void DetectionWorker::Run() {
  platform::LowerCurrentThreadPriority();
  const ThreadEndCall atEnd(threadEnd_);
  // int storage keeps the buffer aligned for the detector's int count.
  std::vector<int32_t> result(kDetectorResultBytes / sizeof(int32_t), 0);
  std::vector<uint8_t> bgr;
  std::vector<uint8_t> frame;
  for (;;) {
    int width = 0, height = 0;
    if (!handoff_.WaitForFrame(&frame, &width, &height)) return;
    std::vector<DetectionRecord> faces;
    // A frame whose bytes do not match its size is published as "no faces"
    // so the hand-shake still completes.
    if (ConvertRgbaBottomUpToBgr(frame, width, height, &bgr)) {
      DetectionLimiter* slot = nullptr;
      if (!syncMode_) {
        if (!limiter_.Acquire([this] { return handoff_.StopRequested(); })) {
          handoff_.ReturnFrame(&frame);
          return;
        }
        slot = &limiter_;
      }
      int* filled = nullptr;
      {
        LimiterSlot hold(slot);
        filled = detector_ ? detector_(reinterpret_cast<unsigned char*>(result.data()), bgr.data(),
                                       width, height, width * 3)
                           : nullptr;
      }
      faces = ReadDetections(filled, width, height, handoff_.StrictFaces());
    }
    // frame keeps its bytes: the next pick-up trades them for the new frame's.
    handoff_.Publish(std::move(faces));
  }
}

}  // namespace visagrid
