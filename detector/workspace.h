// detector/workspace: one thread's scratch memory for the detector (arena,
// cached plans, shrunk copies, candidate lists). Grows to the largest sizes
// seen, then is reused, so a steady-state detection allocates nothing large.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "detector/detector.h"
#include "detector/network.h"

namespace ov::detector {

// Cache-line aligned floats for the arena. Tensors start at multiples of 16
// floats inside it, so every 8-float vector the kernels load or store lies in
// one cache line; from the plain heap (16-byte aligned) half of them would
// straddle two, which costs the depthwise kernels about a third of their
// speed.
template <class T>
struct CacheAligned {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  CacheAligned() = default;
  template <class U>
  CacheAligned(const CacheAligned<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const CacheAligned<U>&) const { return true; }
  template <class U>
  bool operator!=(const CacheAligned<U>&) const { return false; }
};

// The bytes every workspace held after its last detection. It is scratch
// that grows to the largest sizes seen and stays while its worker lives, so
// a soak judging the module's heap for leaks counts it apart. Inline: users
// that only own a workspace need not link the detector.
inline std::atomic<size_t> gWorkspaceBytesHeld{0};
inline size_t WorkspaceBytesHeld() { return gWorkspaceBytesHeld.load(std::memory_order_relaxed); }

class Workspace {
 public:
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() { gWorkspaceBytesHeld.fetch_sub(countedBytes_, std::memory_order_relaxed); }
  // After a detection: takes the large buffers' capacities into
  // WorkspaceBytesHeld (the plans' own lists are small and fixed per size).
  void CountHeldBytes() {
    const size_t now = Held(arena) + Held(plans) + Held(shrunk) + Held(shrinkSums) + Held(candidates) +
                       Held(merged) + Held(pooled) + Held(pooledShrink) + Held(order) + Held(used) +
                       Held(cropFaces) + Held(cropMerged) + Held(refined) + Held(cropAxes) + Held(cropPatch) +
                       Held(cropSide) + Held(cropArenas);
    // Added before the old figure goes, so a reader never sees it wrap.
    gWorkspaceBytesHeld.fetch_add(now, std::memory_order_relaxed);
    gWorkspaceBytesHeld.fetch_sub(countedBytes_, std::memory_order_relaxed);
    countedBytes_ = now;
  }

  struct CachedPlan {
    const Network* net;
    int h, w;
    bool ok;
    Plan plan;
  };
  // The plan for an input size, made on first use; null if impossible.
  // The pointer is valid until the next call.
  const Plan* PlanFor(const Network& net, int h, int w) {
    for (const CachedPlan& c : plans)
      if (c.net == &net && c.h == h && c.w == w) return c.ok ? &c.plan : nullptr;
    // Three plans per frame size (whole frame, shrunk, crop); a workspace that
    // instances of different sizes take turns on keeps all of theirs.
    if (plans.size() >= 24) plans.clear();   // sizes changed a lot: start over
    plans.push_back(CachedPlan{&net, h, w, false, Plan{}});
    CachedPlan& c = plans.back();
    c.ok = net.MakePlan(h, w, &c.plan);
    if (!c.ok) return nullptr;
    if (arena.size() < c.plan.arenaFloats) arena.resize(c.plan.arenaFloats);
    return &c.plan;
  }

  std::vector<float, CacheAligned<float>> arena;
  std::vector<CachedPlan> plans;
  std::vector<unsigned char> shrunk;
  std::vector<int> shrinkSums;   // one block row's column sums
  std::vector<Face> candidates, merged;   // one pass's raw and merged faces
  std::vector<Face> pooled;               // every pass's merged faces
  std::vector<int> pooledShrink;          // the pass of each (its shrink factor)
  std::vector<int> order;
  std::vector<char> used;
  std::vector<Face> cropFaces, cropMerged, refined;   // the crop pass's lists
  std::vector<float> cropAxes;                         // its sample positions
  std::vector<float> cropPatch;                        // the frame under a crop, as floats
  std::vector<int> cropSide;                           // each face's crop (refine.cpp)
  // The crop pass's further arenas, one after the other (the first crop of
  // a batch uses `arena`).
  std::vector<float, CacheAligned<float>> cropArenas;

 private:
  template <class Vector>
  static size_t Held(const Vector& v) {
    return v.capacity() * sizeof(typename Vector::value_type);
  }
  size_t countedBytes_ = 0;
};

}  // namespace ov::detector
