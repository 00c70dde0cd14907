/*
 * Counts the detections running under one mutex and holds callers of Acquire back while the count
 * is at its limit. Each successful Acquire needs one Release, which lowers the count and wakes the
 * waiters; a caller turned away by a stop holds no slot and owes none.
 */
#include "plugin/core/detection_limiter.h"

#include <algorithm>
#include <chrono>

namespace visagrid {

DetectionLimiter& DetectionLimiter::Process() {
  // Never destroyed: a worker may still be winding down while the process
  // runs its exit handlers.
  static DetectionLimiter* limiter = new DetectionLimiter;
  return *limiter;
}

bool DetectionLimiter::Acquire(const std::function<bool()>& stopRequested) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  for (;;) {
    if (stopRequested && stopRequested()) {
      --waiting_;
      return false;
    }
    if (inProgress_ < kMaxConcurrent) {
      --waiting_;
      mostInProgress_ = std::max(mostInProgress_, ++inProgress_);
      ++admitted_;
      return true;
    }
    // Nothing here signals `released_` on a stop request, so the timeout is what makes a waiter
    // ask `stopRequested` again while both slots stay taken.
    released_.wait_until(lock, std::chrono::system_clock::now() +
                                   std::chrono::milliseconds(kRecheckMilliseconds));
  }
}

void DetectionLimiter::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inProgress_ > 0) --inProgress_;
  }
  released_.notify_all();
}

int DetectionLimiter::InProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inProgress_;
}

int DetectionLimiter::MostInProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mostInProgress_;
}

int DetectionLimiter::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

long long DetectionLimiter::Admitted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return admitted_;
}

}  // namespace visagrid
