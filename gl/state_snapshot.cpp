// Capture and restore of the GL state a plug-in may change.
#include "gl/state_snapshot.h"

namespace ovgl {

namespace {
// Copies a fixed set of GL state into members and later writes it all back. Capture and Restore
// mirror each other: a value added to one needs its line in the other. Both step through the first
// kUnits texture units and finish by selecting the saved active unit. Restore writes each value
// without checking whether it changed, and this helper turns the saved enable flags back into
// glEnable or glDisable calls.
void SetCap(GLenum cap, GLboolean on) {
  if (on) glEnable(cap); else glDisable(cap);
}
}  // namespace

void StateSnapshot::Capture() {
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  // Must be read before the loop below, which moves the active unit.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer_);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo_);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
  // These three queries answer for the active unit only, so each unit is selected in turn. With
  // kUnits at 16 that covers units 0 to 15.
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D_[unit]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &texture2DArray_[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler_[unit]);
  }
  // Leaves the context as it was found, since Capture itself must not change what the caller sees.
  glActiveTexture(static_cast<GLenum>(activeUnit_));
  blend_ = glIsEnabled(GL_BLEND);
  depthTest_ = glIsEnabled(GL_DEPTH_TEST);
  cullFace_ = glIsEnabled(GL_CULL_FACE);
  scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
  stencilTest_ = glIsEnabled(GL_STENCIL_TEST);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask_);
  glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb_);
  glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb_);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha_);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha_);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb_);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha_);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
  // With a row length of 0, uploads take the row width from the image; a leftover value would
  // shift each row of a later upload.
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength_);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
}

// Needs a Capture first; without one it would write the member defaults, such as program 0 and an
// empty viewport. Being const, it can be run again from the same capture.
void StateSnapshot::Restore() const {
  glUseProgram(static_cast<GLuint>(program_));
  // Brings back the vertex array's attributes and element buffer as that object now holds them.
  // Their contents are not saved, so a pass should set up attributes on a vertex array of its own.
  glBindVertexArray(static_cast<GLuint>(vertexArray_));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
  // A bound pack or unpack buffer turns the pointer in glReadPixels and texture uploads into a
  // byte offset, so a stray binding here would change the host's next transfer.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer_));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniformBuffer_));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo_));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D_[unit]));
    glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(texture2DArray_[unit]));
    // Wants the unit index itself, not GL_TEXTURE0 + unit, and does not depend on the active unit.
    glBindSampler(static_cast<GLuint>(unit), static_cast<GLuint>(sampler_[unit]));
  }
  // Comes after the loop, which leaves the last unit active.
  glActiveTexture(static_cast<GLenum>(activeUnit_));
  SetCap(GL_BLEND, blend_);
  SetCap(GL_DEPTH_TEST, depthTest_);
  SetCap(GL_CULL_FACE, cullFace_);
  SetCap(GL_SCISSOR_TEST, scissorTest_);
  SetCap(GL_STENCIL_TEST, stencilTest_);
  glDepthMask(depthMask_);
  glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
  glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb_), static_cast<GLenum>(blendDstRgb_),
                      static_cast<GLenum>(blendSrcAlpha_), static_cast<GLenum>(blendDstAlpha_));
  glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb_), static_cast<GLenum>(blendEqAlpha_));
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength_);
  glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
}

}  // namespace ovgl
