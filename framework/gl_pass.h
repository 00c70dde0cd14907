// Small GL helpers every framework pass shares: ping-pong target pairs,
// uniform setters by name, and a scoped pass that binds a target and a
// program and hands the host's bindings back afterwards.
#pragma once
#include "framework/pipeline_math.h"
#include "gl/gl.h"
#include "gl/objects.h"
#include "gl/state.h"

namespace fx {

// Two targets used alternately; the current one is the one written last.
class TargetPair {
 public:
  bool Create(Size size, ovgl::TargetFormat format);
  void Reset();
  bool Valid() const { return targets_[0].Valid() && targets_[1].Valid(); }
  const ovgl::RenderTarget& Current() const { return targets_[index_]; }
  const ovgl::RenderTarget& Next() const { return targets_[index_ ^ 1]; }
  void Flip() { index_ ^= 1; }
  // Fills both with transparent black.
  void Clear() const;

 private:
  ovgl::RenderTarget targets_[2];
  int index_ = 0;
};

void ClearTarget(const ovgl::RenderTarget& target);

void SetUniform(GLuint program, const char* name, int value);
void SetUniform(GLuint program, const char* name, float value);
void SetUniform(GLuint program, const char* name, float x, float y);
// Binds texture on unit and points the sampler uniform at it.
void BindSampler(GLuint program, const char* name, int unit, GLuint texture);

// One draw into a target: binds its framebuffer, viewport (0, 0, size) and
// the program, with blending off; the destructor puts all of it back, the
// texture bindings of units 0 and 1 and the active unit included.
class ScopedPass {
 public:
  ScopedPass(const ovgl::RenderTarget& target, GLuint program);
  ScopedPass(const ScopedPass&) = delete;
  ScopedPass& operator=(const ScopedPass&) = delete;

 private:
  ovgl::ScopedFramebufferBinding keepFramebuffer_;
  ovgl::ScopedViewport keepViewport_;
  ovgl::ScopedProgram keepProgram_;
  ovgl::ScopedBlend keepBlend_;
  ovgl::ScopedActiveTexture keepUnit_;
  ovgl::ScopedUnitTextureBinding keepUnit0_{GL_TEXTURE0};
  ovgl::ScopedUnitTextureBinding keepUnit1_{GL_TEXTURE1};
};

}  // namespace fx
