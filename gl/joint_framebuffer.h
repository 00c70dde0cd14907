// A framebuffer that writes several render targets' colour textures in one
// draw: fragment output location i goes to the i-th target given. The
// targets keep their textures; this only borrows them, so it must be reset
// or re-created before any of them is. Its draw-buffer list is its own
// framebuffer's state: a host's framebuffers keep theirs.
#pragma once
#include <initializer_list>

#include "gl/objects.h"

namespace ovgl {

class JointFramebuffer {
 public:
  static constexpr int kMostTargets = 4;

  // False (and nothing made) unless 1..kMostTargets valid targets of one
  // size are given and GL calls the framebuffer complete. Leaves the
  // framebuffer bindings as they were.
  bool Create(std::initializer_list<const RenderTarget*> targets);
  void Reset();
  bool Valid() const { return static_cast<bool>(fbo_); }
  GLuint Fbo() const { return fbo_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Targets() const { return targets_; }

 private:
  FramebufferName fbo_;
  int width_ = 0, height_ = 0, targets_ = 0;
};

}  // namespace ovgl
