// At most two detections run at once in the whole process, whatever the
// number of effect instances: the CNN is the expensive step and the host's
// render thread must keep its share of the cores. Each slot comes with the
// detector's scratch memory (about 89 MB at 1920 x 1080), lent to one
// detection at a time, so memory does not grow with the number of instances.
// The workspaces are freed once no worker is attached.
//
// Lock order: the limiter's mutex first, then an instance's faceLock (taken
// inside `stopRequested`), never the other way round.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "detector/workspace.h"

namespace visagrid {

class DetectionLimiter {
 public:
  static constexpr int kMaxConcurrent = 2;
  static constexpr int kRecheckMilliseconds = 20;

  // One admitted detection: its slot and the workspace lent with it, both
  // given back when it ends. Empty when the acquire was stopped.
  class Slot {
   public:
    Slot() = default;
    Slot(DetectionLimiter* limiter, int workspace) : limiter_(limiter), workspace_(workspace) {}
    Slot(Slot&& other) noexcept;
    Slot& operator=(Slot&& other) noexcept;
    ~Slot();
    explicit operator bool() const { return limiter_ != nullptr; }
    // Only this detection uses it until the slot ends.
    ov::detector::Workspace& Workspace() const;

   private:
    void Reset();
    DetectionLimiter* limiter_ = nullptr;
    int workspace_ = -1;
  };

  // The one limiter of the process, created on first use.
  static DetectionLimiter& Process();

  DetectionLimiter() = default;
  DetectionLimiter(const DetectionLimiter&) = delete;
  DetectionLimiter& operator=(const DetectionLimiter&) = delete;

  // A worker that will take slots with workspaces attaches first and
  // detaches once its thread is joined; the last one to go frees them.
  void Attach();
  void Detach();

  // Waits for a slot. `stopRequested` is asked before every attempt, with the
  // limiter mutex held; a waiter looks again at least every 20 ms (wall
  // clock) or as soon as a slot is released. Returns false without a slot
  // when a stop was requested.
  bool Acquire(const std::function<bool()>& stopRequested);
  void Release();
  // Acquire, with a workspace lent for the slot's life.
  Slot AcquireSlot(const std::function<bool()>& stopRequested);

  int InProgress();
  // The most detections ever admitted at once, for the checks that the
  // limit holds under churn.
  int MostInProgress();
  // Detections admitted since the process started.
  long long Admitted();
  // Callers inside Acquire that have no slot yet: lets a caller that holds
  // the slots see when a worker has queued up behind them.
  int Waiting();
  // Workspaces in memory now, lent or idle.
  int WorkspacesHeld();

 private:
  bool AcquireLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& stopRequested);
  void ReturnWorkspace(int index);

  std::mutex mutex_;
  std::condition_variable released_;
  int inProgress_ = 0;
  int mostInProgress_ = 0;
  long long admitted_ = 0;
  int waiting_ = 0;
  int attached_ = 0;
  std::unique_ptr<ov::detector::Workspace> workspaces_[kMaxConcurrent];
  bool lent_[kMaxConcurrent] = {};
};

}  // namespace visagrid
