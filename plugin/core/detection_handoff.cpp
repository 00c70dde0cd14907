/*
 * Passes frames to the worker through one slot and brings detections back through a numbered list.
 * Two flags say what the slot holds: with framePending clear, a spare vector; with only
 * framePending set, an unread frame; with pendingTaken set too, the vector the worker traded in.
 */
#include "plugin/core/detection_handoff.h"

#include <utility>

namespace visagrid {

std::vector<uint8_t> DetectionHandoff::TakeSpareBytes() {
  std::vector<uint8_t> spare;
  std::lock_guard<std::mutex> lock(faceLock);
  if (!framePending || pendingTaken) spare.swap(pendingPixels);
  return spare;
}

void DetectionHandoff::HandOff(std::vector<uint8_t>&& rgbaBottomUp, int width, int height) {
  std::vector<uint8_t> previous;  // freed after the lock is released
  {
    std::lock_guard<std::mutex> lock(faceLock);
    previous.swap(pendingPixels);
    pendingPixels = std::move(rgbaBottomUp);
    pendingWidth = width;
    pendingHeight = height;
    framePending = true;
    pendingTaken = false;
  }
  workerWake.notify_one();
}

bool DetectionHandoff::FramePending() {
  std::lock_guard<std::mutex> lock(faceLock);
  return framePending;
}

bool DetectionHandoff::TakeNewDetections(int32_t* consumedSeq, std::vector<DetectionRecord>* out) {
  std::lock_guard<std::mutex> lock(faceLock);
  // Several publishes between two calls yield only the latest list.
  if (detectionSeq == *consumedSeq) return false;
  *out = detections;
  *consumedSeq = detectionSeq;
  return true;
}

int32_t DetectionHandoff::DetectionSeq() {
  std::lock_guard<std::mutex> lock(faceLock);
  return detectionSeq;
}

void DetectionHandoff::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(faceLock);
    // Set under the lock, so a worker that has just checked the flag cannot fall asleep and miss
    // the wake-up.
    stopWorker = true;
  }
  workerWake.notify_all();
}

void DetectionHandoff::ClearStop() {
  std::lock_guard<std::mutex> lock(faceLock);
  stopWorker = false;
}

bool DetectionHandoff::StopRequested() {
  std::lock_guard<std::mutex> lock(faceLock);
  return stopWorker;
}

bool DetectionHandoff::WaitForFrame(std::vector<uint8_t>* rgba, int* width, int* height) {
  std::unique_lock<std::mutex> lock(faceLock);
  // Rechecked after each wake-up, which may be spurious. pendingTaken keeps a frame from being
  // taken twice.
  while (!framePending || pendingTaken) {
    if (stopWorker) return false;
    workerWake.wait(lock);
  }
  // A stop wins even over a waiting frame, which stays in the slot.
  if (stopWorker) return false;
  rgba->swap(pendingPixels);
  pendingTaken = true;
  *width = pendingWidth;
  *height = pendingHeight;
  return true;
}

void DetectionHandoff::ReturnFrame(std::vector<uint8_t>* rgba) {
  std::lock_guard<std::mutex> lock(faceLock);
  if (!pendingTaken) return;
  rgba->swap(pendingPixels);
  pendingTaken = false;
}

void DetectionHandoff::Publish(std::vector<DetectionRecord>&& list) {
  std::lock_guard<std::mutex> lock(faceLock);
  detections = std::move(list);
  // Wraps instead of overflowing; the tracker only compares for equality.
  detectionSeq = static_cast<int32_t>(static_cast<uint32_t>(detectionSeq) + 1u);
  // Cleared under the same lock that stores the list, so whoever sees FramePending turn false can
  // already pick up the result.
  framePending = false;
  pendingTaken = false;
}

}  // namespace visagrid
