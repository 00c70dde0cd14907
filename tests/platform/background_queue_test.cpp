// The background queue with its worker held back by the test: Post never
// waits, a full queue drops and counts, the jobs run in order on another
// thread, and the last use runs what was queued before it joins.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/background_queue.h"

namespace {

using platform::BackgroundQueue;
constexpr auto kPatience = std::chrono::seconds(30);

// A job that keeps the worker until the test lets it go.
class Gate {
 public:
  BackgroundQueue::Job Job() {
    return [this] {
      entered_.set_value();
      open_.get_future().wait();
    };
  }
  bool Entered() { return entered_.get_future().wait_for(kPatience) == std::future_status::ready; }
  void Open() { open_.set_value(); }

 private:
  std::promise<void> entered_, open_;
};

struct Log {
  std::mutex lock;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  BackgroundQueue::Job Job(int n) {
    return [this, n] {
      std::lock_guard<std::mutex> hold(lock);
      order.push_back(n);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

TEST(BackgroundQueue, AFullQueueDropsAndCountsWhileTheWorkerIsHeld) {
  BackgroundQueue queue(3);
  Log log;
  Gate gate;
  {
    BackgroundQueue::Use use(queue);
    ASSERT_TRUE(queue.Post(gate.Job()));
    ASSERT_TRUE(gate.Entered());
    for (int n = 0; n < 5; ++n) EXPECT_EQ(queue.Post(log.Job(n)), n < 3) << n;
    EXPECT_EQ(queue.Dropped(), 2u);
    {
      std::lock_guard<std::mutex> hold(log.lock);
      EXPECT_TRUE(log.order.empty());
    }
    gate.Open();
  }  // the last use: the queued jobs run, then the thread is joined
  EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2}));
  for (const auto& id : log.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(BackgroundQueue, RunsOnlyWhileAUseIsHeldAndRestartsWithTheNext) {
  BackgroundQueue queue(4);
  Log log;
  EXPECT_FALSE(queue.Post(log.Job(0)));
  EXPECT_EQ(queue.Dropped(), 1u);
  {
    BackgroundQueue::Use first(queue);
    {
      BackgroundQueue::Use second(queue);
      EXPECT_TRUE(queue.Post(log.Job(1)));
    }
    // One use is still held: the thread keeps taking jobs.
    EXPECT_TRUE(queue.Post(log.Job(2)));
  }
  EXPECT_FALSE(queue.Post(log.Job(3)));
  {
    BackgroundQueue::Use again(queue);
    EXPECT_TRUE(queue.Post(log.Job(4)));
  }
  EXPECT_EQ(log.order, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(queue.Dropped(), 2u);
}

}  // namespace
