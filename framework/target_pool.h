// The shared target pool: offscreen main targets shared by every instance
// that draws the same size in the same GL context, so many layers of our
// effects hold one framebuffer per size. Process-wide and unlocked: it is
// used only from the host's render thread.
#pragma once
#include <memory>

#include "gl/objects.h"

namespace fx {

struct PooledTarget;

// An instance's hold on one pool record (at most one per use).
class PoolHandle {
 public:
  PoolHandle() = default;
  ~PoolHandle() { Drop(); }
  PoolHandle(const PoolHandle&) = delete;
  PoolHandle& operator=(const PoolHandle&) = delete;

  // Keeps the held record if it matches and is valid; otherwise drops it and
  // shares or creates one for the current context. Null when GL refuses.
  const ovgl::RenderTarget* Acquire(int width, int height, ovgl::TargetFormat format);
  // Releases the hold; the last holder deletes the framebuffer (its context
  // must be current).
  void Drop();
  const ovgl::RenderTarget* Get() const;

 private:
  PooledTarget* record_ = nullptr;
};

// Records in the pool, for tests.
int PoolRecordCount();

}  // namespace fx
