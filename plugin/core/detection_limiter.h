// At most two detections run at once in the whole process, whatever the
// number of effect instances: the CNN is the expensive step and the host's
// render thread must keep its share of the cores.
//
// Lock order: the limiter's mutex first, then an instance's faceLock (taken
// inside `stopRequested`), never the other way round.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>

namespace visagrid {

class DetectionLimiter {
 public:
  static constexpr int kMaxConcurrent = 2;
  static constexpr int kRecheckMilliseconds = 20;

  // The one limiter of the process, created on first use.
  static DetectionLimiter& Process();

  DetectionLimiter() = default;
  DetectionLimiter(const DetectionLimiter&) = delete;
  DetectionLimiter& operator=(const DetectionLimiter&) = delete;

  // Waits for a slot. `stopRequested` is asked before every attempt, with the
  // limiter mutex held; a waiter looks again at least every 20 ms (wall
  // clock) or as soon as a slot is released. Returns false without a slot
  // when a stop was requested.
  bool Acquire(const std::function<bool()>& stopRequested);
  void Release();
  int InProgress();
  // The most detections ever admitted at once, for the checks that the
  // limit holds under churn.
  int MostInProgress();
  // Detections admitted since the process started.
  long long Admitted();
  // Callers inside Acquire that have no slot yet: lets a caller that holds
  // the slots see when a worker has queued up behind them.
  int Waiting();

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  int inProgress_ = 0;
  int mostInProgress_ = 0;
  long long admitted_ = 0;
  int waiting_ = 0;
};

}  // namespace visagrid
