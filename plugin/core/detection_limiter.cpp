#include "plugin/core/detection_limiter.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace visagrid {

DetectionLimiter::Slot::Slot(Slot&& other) noexcept
    : limiter_(std::exchange(other.limiter_, nullptr)), workspace_(std::exchange(other.workspace_, -1)) {}

DetectionLimiter::Slot& DetectionLimiter::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    Reset();
    limiter_ = std::exchange(other.limiter_, nullptr);
    workspace_ = std::exchange(other.workspace_, -1);
  }
  return *this;
}

DetectionLimiter::Slot::~Slot() { Reset(); }

void DetectionLimiter::Slot::Reset() {
  if (!limiter_) return;
  limiter_->ReturnWorkspace(workspace_);
  limiter_->Release();
  limiter_ = nullptr;
  workspace_ = -1;
}

ov::detector::Workspace& DetectionLimiter::Slot::Workspace() const {
  // Only the slot's holder touches a lent workspace, so no lock is needed:
  // the limiter's mutex ordered the lend before this call.
  return *limiter_->workspaces_[workspace_];
}

DetectionLimiter& DetectionLimiter::Process() {
  // Never destroyed: a worker may still be winding down while the process
  // runs its exit handlers.
  static DetectionLimiter* limiter = new DetectionLimiter;
  return *limiter;
}

void DetectionLimiter::Attach() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++attached_;
}

void DetectionLimiter::Detach() {
  std::unique_ptr<ov::detector::Workspace> unused[kMaxConcurrent];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (attached_ > 0) --attached_;
    if (attached_ > 0) return;
    // A lent one is freed when it comes back.
    for (int i = 0; i < kMaxConcurrent; ++i)
      if (!lent_[i]) unused[i] = std::move(workspaces_[i]);
  }
  // `unused` frees them here, outside the lock.
}

bool DetectionLimiter::AcquireLocked(std::unique_lock<std::mutex>& lock,
                                     const std::function<bool()>& stopRequested) {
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
    released_.wait_until(lock, std::chrono::system_clock::now() +
                                   std::chrono::milliseconds(kRecheckMilliseconds));
  }
}

bool DetectionLimiter::Acquire(const std::function<bool()>& stopRequested) {
  std::unique_lock<std::mutex> lock(mutex_);
  return AcquireLocked(lock, stopRequested);
}

DetectionLimiter::Slot DetectionLimiter::AcquireSlot(const std::function<bool()>& stopRequested) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!AcquireLocked(lock, stopRequested)) return Slot();
  // Fewer workspaces are lent than slots are taken, so one is free.
  int index = 0;
  while (lent_[index]) ++index;
  lent_[index] = true;
  // Made empty here; it grows on its first detections, outside the lock.
  if (!workspaces_[index]) workspaces_[index] = std::make_unique<ov::detector::Workspace>();
  return Slot(this, index);
}

void DetectionLimiter::ReturnWorkspace(int index) {
  std::unique_ptr<ov::detector::Workspace> unused;
  std::lock_guard<std::mutex> lock(mutex_);
  lent_[index] = false;
  if (attached_ == 0) unused = std::move(workspaces_[index]);
  // Declared before the lock: freed after it is let go.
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

int DetectionLimiter::WorkspacesHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(std::begin(workspaces_), std::end(workspaces_),
                                        [](const auto& w) { return w != nullptr; }));
}

}  // namespace visagrid
