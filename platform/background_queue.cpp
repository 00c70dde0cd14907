#include "platform/background_queue.h"

#include <utility>

#include "platform/platform.h"

namespace platform {

BackgroundQueue::BackgroundQueue(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

BackgroundQueue::~BackgroundQueue() {
  // Uses still held here are an owner's fault; never leave a thread running
  // over a destroyed queue.
  {
    std::lock_guard<std::mutex> hold(lifecycle_);
    if (users_ == 0) return;
    users_ = 1;
  }
  Detach();
}

BackgroundQueue::Use::Use(BackgroundQueue& queue) : queue_(queue) { queue_.Attach(); }
BackgroundQueue::Use::~Use() { queue_.Detach(); }

void BackgroundQueue::Attach() {
  std::lock_guard<std::mutex> hold(lifecycle_);
  if (users_++ > 0) return;
  {
    std::lock_guard<std::mutex> queue(lock_);
    running_ = true;
    stopping_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void BackgroundQueue::Detach() {
  std::lock_guard<std::mutex> hold(lifecycle_);
  if (users_ <= 0 || --users_ > 0) return;
  {
    std::lock_guard<std::mutex> queue(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> queue(lock_);
  running_ = false;
  stopping_ = false;
}

bool BackgroundQueue::Post(Job job) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_ || stopping_ || jobs_.size() >= capacity_) {
      ++dropped_;
      return false;
    }
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

uint64_t BackgroundQueue::Dropped() const {
  std::lock_guard<std::mutex> hold(lock_);
  return dropped_;
}

void BackgroundQueue::Run() {
  LowerCurrentThreadPriority();
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
      // Queued jobs still run on a stop: they were promised, and each is short
      // or gives up by itself when nobody wants its result any more.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void QueuedJob::Finish() {
  {
    std::lock_guard<std::mutex> hold(doneLock_);
    done_.store(true, std::memory_order_release);
  }
  doneSignal_.notify_all();
}

void QueuedJob::WaitDone() {
  std::unique_lock<std::mutex> hold(doneLock_);
  doneSignal_.wait(hold, [this] { return Done(); });
}

}  // namespace platform
