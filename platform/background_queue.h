// A background thread with a bounded queue of jobs, for work the render
// thread hands off and never waits for (file writes, file reads, decoding).
// Post never blocks: a full queue refuses the job and counts it as dropped.
//
// Lifetime: the thread runs only while at least one Use is held (one per
// effect instance), starts with the first and is joined when the last one
// goes, after the jobs already queued have run. So a released instance or an
// unloaded module leaves no thread behind; the last release waits for the
// job in progress. Jobs run one at a time, in order, at below-normal
// priority; a job must not hold or drop a Use. Thread-safe throughout.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class BackgroundQueue {
 public:
  using Job = std::function<void()>;

  explicit BackgroundQueue(size_t capacity);
  ~BackgroundQueue();
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;

  // Keeps the thread running while it lives.
  class Use {
   public:
    explicit Use(BackgroundQueue& queue);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    BackgroundQueue& queue_;
  };

  // Queues a job; false (and one more drop) when the queue is full or no Use
  // is held.
  bool Post(Job job);
  uint64_t Dropped() const;

 private:
  void Attach();
  void Detach();
  void Run();

  const size_t capacity_;
  std::mutex lifecycle_;  // Attach / Detach, held across the join
  int users_ = 0;
  std::thread thread_;

  mutable std::mutex lock_;  // the queue and the flags below
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool running_ = false;
  bool stopping_ = false;
  uint64_t dropped_ = 0;
};

// What a job posted to a queue shares with the thread that posted it: a
// cancel flag the job reads before its work, and the done flag it raises
// after (a release the poster's acquire in Done pairs with, so the job's
// results are then safe to read).
class QueuedJob {
 public:
  // A cancelled job that has not started skips its work.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Test mode only: blocks until the job has finished.
  void WaitDone();

 protected:
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // On the worker, last.
  void Finish();

 private:
  std::atomic<bool> cancelled_{false}, done_{false};
  std::mutex doneLock_;
  std::condition_variable doneSignal_;
};

}  // namespace platform
