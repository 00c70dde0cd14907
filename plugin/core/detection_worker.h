// The detection worker: one background thread per effect instance, at
// below-normal priority. Each cycle it takes the pending frame, converts it
// to BGR, waits for a process-wide detection slot and the workspace lent
// with it (in synchronous mode: no slot, its own workspace), runs the
// detector, filters and normalises the faces and publishes them. A detection in progress always completes and is published; a stop is
// seen only while waiting for a frame or for a slot, and a frame that was not
// yet detected stays pending for the next worker.
#pragma once
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "plugin/core/detection_handoff.h"
#include "plugin/core/detection_limiter.h"

namespace visagrid {

// Same call as facedetect_cnn_in: (workspace, result buffer, BGR image,
// width, height, step) -> the filled result buffer or null.
using FaceDetector =
    std::function<int*(ov::detector::Workspace&, unsigned char*, unsigned char*, int, int, int)>;

class DetectionWorker {
 public:
  DetectionWorker(DetectionHandoff& handoff, FaceDetector detector, bool syncMode,
                  DetectionLimiter& limiter = DetectionLimiter::Process());
  ~DetectionWorker();
  DetectionWorker(const DetectionWorker&) = delete;
  DetectionWorker& operator=(const DetectionWorker&) = delete;

  // Starts the thread; a worker that is still running is stopped and joined
  // first. Clears the stop request.
  void Start();
  // Requests a stop, wakes the worker and joins it, then lets go of the
  // workspaces (its own, or its hold on the shared ones). Safe when not
  // running.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  void Run();

  DetectionHandoff& handoff_;
  FaceDetector detector_;
  bool syncMode_;
  DetectionLimiter& limiter_;
  bool attached_ = false;
  // Synchronous mode only, used by the worker thread while it runs.
  std::unique_ptr<ov::detector::Workspace> ownWorkspace_;
  std::thread thread_;
};

}  // namespace visagrid
