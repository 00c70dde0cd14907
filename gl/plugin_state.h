// The one guard around every plug-in call that touches GL: it saves the
// host's state, sets the state our passes are written for, and puts the
// host's back on the way out. Whatever a host leaves bound or switched on
// (pixel store and pixel buffers, scissor, masks, culling, polygon mode,
// rasterizer discard, sRGB writes, blending, depth and stencil tests,
// samplers, a program pipeline, recording transform feedback), the picture
// we draw is the one a clean host gets.
#pragma once
#include "gl/state_snapshot.h"

namespace ovgl {

// The state our passes assume, set over whatever the snapshot holds; the
// host's draw framebuffer and viewport 0 stay, as they say where to draw.
void SetPluginState(const StateSnapshot& host);

class ScopedPluginState {
 public:
  ScopedPluginState() {
    host_.Capture();
    SetPluginState(host_);
  }
  ~ScopedPluginState() { host_.Restore(); }
  ScopedPluginState(const ScopedPluginState&) = delete;
  ScopedPluginState& operator=(const ScopedPluginState&) = delete;

 private:
  StateSnapshot host_;
};

}  // namespace ovgl
