// Scoped GL state guards.
#include "gl/state.h"

namespace ovgl {

namespace {
// Maps a bind target to the name that queries its binding. A target needs a case here before a
// guard may take it: 0 is no valid query, and the guard would then hold name 0.
GLenum BindingQuery(GLenum target) {
  switch (target) {
    case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_2D_ARRAY: return GL_TEXTURE_BINDING_2D_ARRAY;
    case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
    case GL_ARRAY_BUFFER: return GL_ARRAY_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER: return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_PIXEL_PACK_BUFFER: return GL_PIXEL_PACK_BUFFER_BINDING;
    case GL_PIXEL_UNPACK_BUFFER: return GL_PIXEL_UNPACK_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER: return GL_UNIFORM_BUFFER_BINDING;
    default: return 0;
  }
}
}  // namespace

// Draw and read are kept apart because a host may have two different framebuffers bound, while
// binding GL_FRAMEBUFFER sets both.
ScopedFramebufferBinding::ScopedFramebufferBinding() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
}
ScopedFramebufferBinding::~ScopedFramebufferBinding() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
}

ScopedViewport::ScopedViewport() { glGetIntegerv(GL_VIEWPORT, v_); }
ScopedViewport::~ScopedViewport() { glViewport(v_[0], v_[1], v_[2], v_[3]); }

ScopedActiveTexture::ScopedActiveTexture() { glGetIntegerv(GL_ACTIVE_TEXTURE, &unit_); }
ScopedActiveTexture::~ScopedActiveTexture() { glActiveTexture(static_cast<GLenum>(unit_)); }

// Both the query and the later bind act on the active unit, so the same unit must be active again
// when the guard ends.
ScopedTextureBinding::ScopedTextureBinding(GLenum target) : target_(target) {
  glGetIntegerv(BindingQuery(target), &name_);
}
ScopedTextureBinding::~ScopedTextureBinding() { glBindTexture(target_, static_cast<GLuint>(name_)); }

// The binding query answers for the active unit alone, so this switches to the unit, reads, and
// switches back. The argument is an enum such as GL_TEXTURE0 + 2, not the index 2.
ScopedUnitTextureBinding::ScopedUnitTextureBinding(GLenum unit) : unit_(unit) {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(unit_);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name_);
  glActiveTexture(static_cast<GLenum>(active));
}
// Reads the active unit afresh, as it may have changed since construction, and leaves that one
// active.
ScopedUnitTextureBinding::~ScopedUnitTextureBinding() {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(unit_);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name_));
  glActiveTexture(static_cast<GLenum>(active));
}

// The element array binding belongs to the vertex array: for that target, the same vertex array
// must be bound at both ends.
ScopedBufferBinding::ScopedBufferBinding(GLenum target) : target_(target) {
  glGetIntegerv(BindingQuery(target), &name_);
}
ScopedBufferBinding::~ScopedBufferBinding() { glBindBuffer(target_, static_cast<GLuint>(name_)); }

ScopedVertexArrayBinding::ScopedVertexArrayBinding() { glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &name_); }
ScopedVertexArrayBinding::~ScopedVertexArrayBinding() { glBindVertexArray(static_cast<GLuint>(name_)); }

ScopedProgram::ScopedProgram() { glGetIntegerv(GL_CURRENT_PROGRAM, &name_); }
// The delegated constructor runs first, so the caller's program is read before it is replaced.
ScopedProgram::ScopedProgram(GLuint use) : ScopedProgram() { glUseProgram(use); }
ScopedProgram::~ScopedProgram() { glUseProgram(static_cast<GLuint>(name_)); }

ScopedPixelStore::ScopedPixelStore(GLint alignment) {
  // Capture must come first, or the plain values would be saved as the caller's.
  saved_.Capture();
  SetPlainPixelStore(alignment);
}
ScopedPixelStore::~ScopedPixelStore() { saved_.Restore(); }

ScopedBlend::ScopedBlend() {
  enabled_ = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb_);
  glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb_);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha_);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha_);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb_);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha_);
}
// Functions and equations are put back even when blending was off: they are separate from the
// switch, and the host may enable it later expecting them.
ScopedBlend::~ScopedBlend() {
  if (enabled_) glEnable(GL_BLEND); else glDisable(GL_BLEND);
  glBlendFuncSeparate(static_cast<GLenum>(srcRgb_), static_cast<GLenum>(dstRgb_),
                      static_cast<GLenum>(srcAlpha_), static_cast<GLenum>(dstAlpha_));
  glBlendEquationSeparate(static_cast<GLenum>(eqRgb_), static_cast<GLenum>(eqAlpha_));
}

}  // namespace ovgl
