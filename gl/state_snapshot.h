// The whole GL state a plug-in may touch, captured when the host calls us
// and put back before we return, so every call hands the host's context
// back exactly as it came, whatever a pass on the way forgot.
#pragma once
#include "gl/gl.h"

namespace ovgl {

class StateSnapshot {
 public:
  static constexpr int kUnits = 16;
  void Capture();
  void Restore() const;

 private:
  GLint program_ = 0, activeUnit_ = GL_TEXTURE0, vertexArray_ = 0, arrayBuffer_ = 0;
  GLint packBuffer_ = 0, unpackBuffer_ = 0, uniformBuffer_ = 0;
  GLint drawFbo_ = 0, readFbo_ = 0, renderbuffer_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0}, scissorBox_[4] = {0, 0, 0, 0};
  GLint texture2D_[kUnits] = {0}, texture2DArray_[kUnits] = {0}, sampler_[kUnits] = {0};
  GLboolean blend_ = GL_FALSE, depthTest_ = GL_FALSE, cullFace_ = GL_FALSE, scissorTest_ = GL_FALSE;
  GLboolean stencilTest_ = GL_FALSE, depthMask_ = GL_TRUE, colorMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint blendSrcRgb_ = GL_ONE, blendDstRgb_ = GL_ZERO, blendSrcAlpha_ = GL_ONE, blendDstAlpha_ = GL_ZERO;
  GLint blendEqRgb_ = GL_FUNC_ADD, blendEqAlpha_ = GL_FUNC_ADD;
  GLint packAlignment_ = 4, unpackAlignment_ = 4, unpackRowLength_ = 0;
  GLfloat clearColor_[4] = {0, 0, 0, 0};
};

// Captures on construction, restores on destruction.
class ScopedStateSnapshot {
 public:
  ScopedStateSnapshot() { snapshot_.Capture(); }
  ~ScopedStateSnapshot() { snapshot_.Restore(); }
  ScopedStateSnapshot(const ScopedStateSnapshot&) = delete;
  ScopedStateSnapshot& operator=(const ScopedStateSnapshot&) = delete;

 private:
  StateSnapshot snapshot_;
};

}  // namespace ovgl
