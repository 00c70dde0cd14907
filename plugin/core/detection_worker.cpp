#include "plugin/core/detection_worker.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "plugin/core/detector_result.h"

namespace visagrid {

DetectionWorker::DetectionWorker(DetectionHandoff& handoff, FaceDetector detector, bool syncMode,
                                 DetectionLimiter& limiter)
    : handoff_(handoff), detector_(std::move(detector)), syncMode_(syncMode), limiter_(limiter) {}

DetectionWorker::~DetectionWorker() { Stop(); }

void DetectionWorker::Start() {
  Stop();
  handoff_.ClearStop();
  if (!syncMode_) {
    limiter_.Attach();
    attached_ = true;
  }
  thread_ = std::thread([this] { Run(); });
}

void DetectionWorker::Stop() {
  handoff_.RequestStop();
  if (thread_.joinable()) thread_.join();
  ownWorkspace_.reset();
  if (attached_) {
    attached_ = false;
    limiter_.Detach();
  }
}

void DetectionWorker::Run() {
  platform::LowerCurrentThreadPriority();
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
      int* filled = nullptr;
      {
        DetectionLimiter::Slot slot;
        ov::detector::Workspace* workspace = nullptr;
        if (syncMode_) {
          if (!ownWorkspace_) ownWorkspace_ = std::make_unique<ov::detector::Workspace>();
          workspace = ownWorkspace_.get();
        } else {
          slot = limiter_.AcquireSlot([this] { return handoff_.StopRequested(); });
          if (!slot) {
            handoff_.ReturnFrame(&frame);
            return;
          }
          workspace = &slot.Workspace();
        }
        // The slot and its workspace go back as this block ends.
        filled = detector_ ? detector_(*workspace, reinterpret_cast<unsigned char*>(result.data()),
                                       bgr.data(), width, height, width * 3)
                           : nullptr;
      }
      faces = ReadDetections(filled, width, height, handoff_.StrictFaces());
    }
    // frame keeps its bytes: the next pick-up trades them for the new frame's.
    handoff_.Publish(std::move(faces));
  }
}

}  // namespace visagrid
