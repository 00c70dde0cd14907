// Scoped GL state: each guard reads a piece of state on construction and
// puts it back on destruction, so a pass can change what it needs and the
// host gets its context back as it handed it over.
#pragma once
#include "gl/gl.h"
#include "gl/pixel_store.h"

namespace ovgl {

class ScopedFramebufferBinding {  // draw and read framebuffers
 public:
  ScopedFramebufferBinding();
  ~ScopedFramebufferBinding();
  ScopedFramebufferBinding(const ScopedFramebufferBinding&) = delete;
  ScopedFramebufferBinding& operator=(const ScopedFramebufferBinding&) = delete;

 private:
  GLint draw_ = 0, read_ = 0;
};

class ScopedViewport {
 public:
  ScopedViewport();
  ~ScopedViewport();
  ScopedViewport(const ScopedViewport&) = delete;
  ScopedViewport& operator=(const ScopedViewport&) = delete;

 private:
  GLint v_[4] = {0, 0, 0, 0};
};

class ScopedActiveTexture {
 public:
  ScopedActiveTexture();
  ~ScopedActiveTexture();
  ScopedActiveTexture(const ScopedActiveTexture&) = delete;
  ScopedActiveTexture& operator=(const ScopedActiveTexture&) = delete;

 private:
  GLint unit_ = GL_TEXTURE0;
};

// The binding of one texture target on the active unit.
class ScopedTextureBinding {
 public:
  explicit ScopedTextureBinding(GLenum target);
  ~ScopedTextureBinding();
  ScopedTextureBinding(const ScopedTextureBinding&) = delete;
  ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

 private:
  GLenum target_;
  GLint name_ = 0;
};

// The 2D texture binding of a given unit; leaves the active unit as it was.
class ScopedUnitTextureBinding {
 public:
  explicit ScopedUnitTextureBinding(GLenum unit);
  ~ScopedUnitTextureBinding();
  ScopedUnitTextureBinding(const ScopedUnitTextureBinding&) = delete;
  ScopedUnitTextureBinding& operator=(const ScopedUnitTextureBinding&) = delete;

 private:
  GLenum unit_;
  GLint name_ = 0;
};

class ScopedBufferBinding {
 public:
  explicit ScopedBufferBinding(GLenum target);
  ~ScopedBufferBinding();
  ScopedBufferBinding(const ScopedBufferBinding&) = delete;
  ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

 private:
  GLenum target_;
  GLint name_ = 0;
};

class ScopedVertexArrayBinding {
 public:
  ScopedVertexArrayBinding();
  ~ScopedVertexArrayBinding();
  ScopedVertexArrayBinding(const ScopedVertexArrayBinding&) = delete;
  ScopedVertexArrayBinding& operator=(const ScopedVertexArrayBinding&) = delete;

 private:
  GLint name_ = 0;
};

class ScopedProgram {
 public:
  ScopedProgram();
  explicit ScopedProgram(GLuint use);
  ~ScopedProgram();
  ScopedProgram(const ScopedProgram&) = delete;
  ScopedProgram& operator=(const ScopedProgram&) = delete;

 private:
  GLint name_ = 0;
};

// Around a transfer between client memory and GL: sets the plain pixel
// store (tight rows at `alignment`, nothing skipped, no pack or unpack buffer
// bound) and puts the caller's back, whatever row length, skips or buffers a
// host left behind. A read into a buffer of our own binds it after this.
class ScopedPixelStore {
 public:
  explicit ScopedPixelStore(GLint alignment = 4);
  ~ScopedPixelStore();
  ScopedPixelStore(const ScopedPixelStore&) = delete;
  ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

 private:
  PixelStore saved_;
};

class ScopedBlend {  // enable flag, functions and equations
 public:
  ScopedBlend();
  ~ScopedBlend();
  ScopedBlend(const ScopedBlend&) = delete;
  ScopedBlend& operator=(const ScopedBlend&) = delete;

 private:
  GLboolean enabled_ = GL_FALSE;
  GLint srcRgb_ = GL_ONE, dstRgb_ = GL_ZERO, srcAlpha_ = GL_ONE, dstAlpha_ = GL_ZERO;
  GLint eqRgb_ = GL_FUNC_ADD, eqAlpha_ = GL_FUNC_ADD;
};

}  // namespace ovgl
