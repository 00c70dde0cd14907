// Keeps a background worker busy until the test opens it, so a test can
// show that no frame waits for the work queued behind it. If the test
// itself gets stuck, the hold ends after its patience and TimedOut() says
// so, which the test reports.
#pragma once
#include <chrono>
#include <future>

#include "platform/background_queue.h"

namespace testsupport {

class HeldWorker {
 public:
  explicit HeldWorker(platform::BackgroundQueue& worker, std::chrono::seconds patience = std::chrono::seconds(30))
      : worker_(worker) {
    posted_ = worker_.Post([this, patience] {
      entered_.set_value();
      timedOut_ = open_.get_future().wait_for(patience) != std::future_status::ready;
    });
    if (posted_) entered_.get_future().wait();
  }
  ~HeldWorker() { Open(); }
  HeldWorker(const HeldWorker&) = delete;
  HeldWorker& operator=(const HeldWorker&) = delete;

  bool Holding() const { return posted_; }
  // Lets the worker go and waits until every job queued so far has run.
  void Open() {
    if (opened_) return;
    opened_ = true;
    if (posted_) open_.set_value();
    std::promise<void> behind;
    if (worker_.Post([&behind] { behind.set_value(); })) behind.get_future().wait();
  }
  bool TimedOut() const { return timedOut_; }

 private:
  platform::BackgroundQueue& worker_;
  bool posted_ = false, opened_ = false, timedOut_ = false;
  std::promise<void> entered_, open_;
};

}  // namespace testsupport
