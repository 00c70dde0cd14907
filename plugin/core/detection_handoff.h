// The state one effect instance shares between its render thread and its
// detection worker, and every operation on it, each under `faceLock`:
// the frame hand-off (render thread), the wait for a frame and the publish
// (worker), the stop request, and the tracker's pick-up of new results.
// `framePending` is the only hand-shake: set by the hand-off, cleared by the
// publish, so at most one frame is with the worker at a time. Frame bytes are
// traded, never copied, under the lock: two vectors go round between the
// capture, the pending slot and the worker, keeping their capacity.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "plugin/core/detection_record.h"

namespace visagrid {

class DetectionHandoff {
 public:
  // Render thread: a vector the worker is done with, its capacity kept, for
  // the next capture to fill; empty when there is none (an unread frame is
  // never given).
  std::vector<uint8_t> TakeSpareBytes();
  // Render thread: give a captured frame (RGBA, rows bottom-up) to the worker
  // and wake it. A frame still unread is replaced.
  void HandOff(std::vector<uint8_t>&& rgbaBottomUp, int width, int height);
  // True while a handed-off frame has not been published yet.
  bool FramePending();
  // Render thread: when a result newer than *consumedSeq was published, copy
  // it into *out, update *consumedSeq and return true.
  bool TakeNewDetections(int32_t* consumedSeq, std::vector<DetectionRecord>* out);
  int32_t DetectionSeq();

  // Ask the worker to exit and wake every waiter; ClearStop before a restart.
  void RequestStop();
  void ClearStop();
  bool StopRequested();

  // Worker: wait until a frame is pending and take its bytes in exchange for
  // the vector *rgba held, or until a stop is requested (returns false; a
  // pending frame is left for the next worker).
  bool WaitForFrame(std::vector<uint8_t>* rgba, int* width, int* height);
  // Worker: give back a taken frame it leaves without publishing, so the next
  // worker detects it (dropped if a newer frame was handed off meanwhile).
  void ReturnFrame(std::vector<uint8_t>* rgba);
  // Worker: replace the published list, count it, and end the hand-shake.
  void Publish(std::vector<DetectionRecord>&& list);

  // Written by the render thread every frame, read by the worker per record.
  void SetStrictFaces(bool on) { strictFaces_.store(on, std::memory_order_relaxed); }
  bool StrictFaces() const { return strictFaces_.load(std::memory_order_relaxed); }

 private:
  std::mutex faceLock;
  std::condition_variable workerWake;
  std::vector<uint8_t> pendingPixels;
  int32_t pendingWidth = 0;
  int32_t pendingHeight = 0;
  bool framePending = false;
  // The pending frame's bytes are with the worker; pendingPixels holds the
  // vector it gave in exchange.
  bool pendingTaken = false;
  bool stopWorker = false;
  std::vector<DetectionRecord> detections;
  int32_t detectionSeq = 0;
  std::atomic<bool> strictFaces_{true};
};

}  // namespace visagrid
