// Several instances' workers contending for the process-wide detection
// limit. The detector here is a stand-in that holds each call until the test
// lets it finish, so the test decides who is detecting at any moment.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "plugin/core/detection_worker.h"

namespace visagrid {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Shared by all stand-ins: how many calls are inside the detector now, and
// the most ever seen at once.
struct Contention {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  int mostInside = 0;
};

// One instance: its hand-off state, its worker and a gate its detector call
// waits behind.
struct Instance {
  Instance(Contention* shared, bool syncMode)
      : contention(shared),
        worker(handoff, [this](ov::detector::Workspace&, unsigned char* result, unsigned char*, int, int, int) {
          return Detect(result);
        }, syncMode) {}

  int* Detect(unsigned char* result) {
    std::unique_lock<std::mutex> lock(contention->mutex);
    entered = true;
    contention->mostInside = std::max(contention->mostInside, ++contention->inside);
    contention->changed.notify_all();
    contention->changed.wait(lock, [this] { return gateOpen; });
    --contention->inside;
    int32_t none = 0;
    std::memcpy(result, &none, sizeof none);
    return reinterpret_cast<int*>(result);
  }
  void Open() {
    std::lock_guard<std::mutex> lock(contention->mutex);
    gateOpen = true;
    contention->changed.notify_all();
  }
  bool Entered() {
    std::lock_guard<std::mutex> lock(contention->mutex);
    return entered;
  }
  void HandOffFrame() { handoff.HandOff(std::vector<uint8_t>(64 * 64 * 4, 128), 64, 64); }

  Contention* contention;
  bool entered = false;   // under contention->mutex
  bool gateOpen = false;  // under contention->mutex
  DetectionHandoff handoff;
  DetectionWorker worker;
};

// Waits (bounded) until `done` holds, re-checking under the contention lock.
template <typename Pred>
bool WaitFor(Contention* c, Pred done, milliseconds limit = milliseconds(10000)) {
  std::unique_lock<std::mutex> lock(c->mutex);
  return c->changed.wait_for(lock, limit, done);
}

bool WaitUntilPublished(DetectionHandoff& h, int32_t seq, milliseconds limit = milliseconds(10000)) {
  const auto deadline = Clock::now() + limit;
  while (h.DetectionSeq() < seq) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

TEST(DetectionLimit, ThirdInstanceWaitsForASlotAndLeavesPromptlyWhenReleased) {
  ASSERT_EQ(DetectionLimiter::Process().InProgress(), 0);
  Contention contention;
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < 3; ++i) instances.push_back(std::make_unique<Instance>(&contention, false));
  for (auto& instance : instances) instance->worker.Start();
  for (auto& instance : instances) instance->HandOffFrame();

  ASSERT_TRUE(WaitFor(&contention, [&] { return contention.inside == 2; }));
  // Several re-check periods later the third is still waiting.
  std::this_thread::sleep_for(milliseconds(100));
  Instance* waiting = nullptr;
  std::vector<Instance*> detecting;
  for (auto& instance : instances) {
    if (instance->Entered()) detecting.push_back(instance.get());
    else waiting = instance.get();
  }
  ASSERT_EQ(detecting.size(), 2u);
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(DetectionLimiter::Process().InProgress(), 2);

  // Released while waiting for a slot: the worker is gone within a few
  // re-check periods and its frame stays pending for the next worker.
  const auto stopStart = Clock::now();
  waiting->worker.Stop();
  EXPECT_LT(Clock::now() - stopStart, milliseconds(500));
  EXPECT_TRUE(waiting->handoff.FramePending());
  EXPECT_EQ(waiting->handoff.DetectionSeq(), 0);

  // Restarted, it waits again until one of the two finishes, then detects
  // the frame that was left pending.
  waiting->worker.Start();
  std::this_thread::sleep_for(milliseconds(60));
  EXPECT_FALSE(waiting->Entered());
  detecting[0]->Open();
  ASSERT_TRUE(WaitFor(&contention, [&] { return waiting->entered; }));
  ASSERT_TRUE(WaitUntilPublished(detecting[0]->handoff, 1));

  waiting->Open();
  detecting[1]->Open();
  for (auto& instance : instances) {
    ASSERT_TRUE(WaitUntilPublished(instance->handoff, 1));
    EXPECT_FALSE(instance->handoff.FramePending());
  }
  EXPECT_EQ(contention.mostInside, 2);
  EXPECT_EQ(DetectionLimiter::Process().InProgress(), 0);
}

TEST(DetectionLimit, SynchronousModeNeverWaitsForOtherInstances) {
  Contention contention;
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < 3; ++i) instances.push_back(std::make_unique<Instance>(&contention, true));
  for (auto& instance : instances) instance->worker.Start();
  for (auto& instance : instances) instance->HandOffFrame();
  ASSERT_TRUE(WaitFor(&contention, [&] { return contention.inside == 3; }));
  EXPECT_EQ(DetectionLimiter::Process().InProgress(), 0);
  for (auto& instance : instances) instance->Open();
  for (auto& instance : instances) ASSERT_TRUE(WaitUntilPublished(instance->handoff, 1));
}

TEST(DetectionLimit, WaiterTakesAFreedSlotBeforeItsNextTimedRecheck) {
  DetectionLimiter limiter;
  ASSERT_TRUE(limiter.Acquire(nullptr));
  ASSERT_TRUE(limiter.Acquire(nullptr));
  bool acquired = false;
  std::thread waiter([&] { acquired = limiter.Acquire(nullptr); });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(limiter.InProgress(), 2);
  limiter.Release();
  waiter.join();
  EXPECT_TRUE(acquired);
  EXPECT_EQ(limiter.InProgress(), 2);
  limiter.Release();
  limiter.Release();
  EXPECT_EQ(limiter.InProgress(), 0);
}

// Which workspaces are inside a detector call now, across all workers.
struct WorkspaceUse {
  std::mutex mutex;
  std::set<const ov::detector::Workspace*> inUse, seen;
  int overlaps = 0;
};

// A detector that holds its workspace a moment and writes into it, as the
// real one does: two calls on one workspace overlap here (and race, for the
// thread sanitizer).
int* HoldWorkspace(WorkspaceUse* use, ov::detector::Workspace& ws, unsigned char* result) {
  {
    std::lock_guard<std::mutex> lock(use->mutex);
    if (!use->inUse.insert(&ws).second) ++use->overlaps;
    use->seen.insert(&ws);
  }
  ws.order.assign(256, static_cast<int>(ws.order.size()));
  std::this_thread::sleep_for(milliseconds(1));
  {
    std::lock_guard<std::mutex> lock(use->mutex);
    use->inUse.erase(&ws);
  }
  int32_t none = 0;
  std::memcpy(result, &none, sizeof none);
  return reinterpret_cast<int*>(result);
}

TEST(DetectionWorkspaces, ManyWorkersShareTwoAndNeverOneAtOnce) {
  constexpr int kWorkers = 6, kFramesEach = 25;
  DetectionLimiter limiter;
  WorkspaceUse use;
  std::vector<std::unique_ptr<DetectionHandoff>> handoffs;
  std::vector<std::unique_ptr<DetectionWorker>> workers;
  for (int i = 0; i < kWorkers; ++i) {
    handoffs.push_back(std::make_unique<DetectionHandoff>());
    workers.push_back(std::make_unique<DetectionWorker>(
        *handoffs.back(),
        [&use](ov::detector::Workspace& ws, unsigned char* result, unsigned char*, int, int, int) {
          return HoldWorkspace(&use, ws, result);
        },
        false, limiter));
    workers.back()->Start();
  }
  int mostHeld = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (bool done = false; !done && Clock::now() < deadline;) {
    done = true;
    for (auto& handoff : handoffs) {
      if (handoff->DetectionSeq() >= kFramesEach) continue;
      done = false;
      if (!handoff->FramePending()) handoff->HandOff(std::vector<uint8_t>(16 * 16 * 4, 128), 16, 16);
    }
    mostHeld = std::max(mostHeld, limiter.WorkspacesHeld());
    std::this_thread::yield();
  }
  for (auto& handoff : handoffs) EXPECT_GE(handoff->DetectionSeq(), kFramesEach);
  EXPECT_EQ(use.overlaps, 0);
  EXPECT_LE(use.seen.size(), static_cast<size_t>(DetectionLimiter::kMaxConcurrent));
  EXPECT_LE(mostHeld, DetectionLimiter::kMaxConcurrent);

  // Kept while any worker is attached, freed when the last one stops.
  for (int i = 1; i < kWorkers; ++i) workers[static_cast<size_t>(i)]->Stop();
  EXPECT_GE(limiter.WorkspacesHeld(), 1);
  workers[0]->Stop();
  EXPECT_EQ(limiter.WorkspacesHeld(), 0);
}

// A workspace lent when the last worker goes is freed as it comes back.
TEST(DetectionWorkspaces, LentWhenTheLastWorkerDetachesIsFreedOnReturn) {
  DetectionLimiter limiter;
  limiter.Attach();
  {
    DetectionLimiter::Slot slot = limiter.AcquireSlot(nullptr);
    ASSERT_TRUE(slot);
    slot.Workspace().order.assign(1000, 1);
    limiter.Detach();
    EXPECT_EQ(limiter.WorkspacesHeld(), 1);
  }
  EXPECT_EQ(limiter.WorkspacesHeld(), 0);
  EXPECT_EQ(limiter.InProgress(), 0);
}

}  // namespace
}  // namespace visagrid
