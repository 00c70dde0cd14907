// The detection worker: one background thread per effect instance, at
// below-normal priority. Each cycle it takes the pending frame, converts it
// to BGR, waits for a process-wide detection slot (unless in synchronous
// mode), runs the detector, filters and normalises the faces and publishes
// them. A detection in progress always completes and is published; a stop is
// seen only while waiting for a frame or for a slot, and a frame that was not
// yet detected stays pending for the next worker.
#pragma once
#include <functional>
#include <thread>
#include <utility>

#include "plugin/core/detection_handoff.h"
#include "plugin/core/detection_limiter.h"

namespace visagrid {

// Same call as facedetect_cnn: (result buffer, BGR image, width, height,
// step) -> the filled result buffer or null.
using FaceDetector = std::function<int*(unsigned char*, unsigned char*, int, int, int)>;

class DetectionWorker {
 public:
  DetectionWorker(DetectionHandoff& handoff, FaceDetector detector, bool syncMode,
                  DetectionLimiter& limiter = DetectionLimiter::Process());
  ~DetectionWorker();
  DetectionWorker(const DetectionWorker&) = delete;
  DetectionWorker& operator=(const DetectionWorker&) = delete;

  // Called on the worker thread as it ends, whatever ends it: frees what the
  // detector keeps per thread. Set before Start.
  void SetThreadEnd(std::function<void()> threadEnd) { threadEnd_ = std::move(threadEnd); }

  // Starts the thread; a worker that is still running is stopped and joined
  // first. Clears the stop request.
  void Start();
  // Requests a stop, wakes the worker and joins it. Safe when not running.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  void Run();

  DetectionHandoff& handoff_;
  FaceDetector detector_;
  std::function<void()> threadEnd_;
  bool syncMode_;
  DetectionLimiter& limiter_;
  std::thread thread_;
};

}  // namespace visagrid
