// detector/workspace: one thread's scratch memory for the detector (arena,
// cached plans, shrunk copies, candidate lists). Grows to the largest sizes
// seen, then is reused, so a steady-state detection allocates nothing large.
#pragma once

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

class Workspace {
 public:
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
};

}  // namespace ov::detector
