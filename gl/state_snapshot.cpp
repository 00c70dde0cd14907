// Capture and restore of the GL state a plug-in call may change.
#include "gl/state_snapshot.h"

#include <algorithm>

namespace ovgl {

namespace {
// Sets a switch that has one flag for the whole context. For a capability kept per draw buffer or
// viewport, such as GL_BLEND or GL_SCISSOR_TEST, glEnable and glDisable write all indices at once,
// so those go through the indexed overload below.
void SetCap(GLenum cap, GLboolean on) {
  if (on) glEnable(cap); else glDisable(cap);
}
void SetCap(GLenum cap, GLuint index, GLboolean on) {
  if (on) glEnablei(cap, index); else glDisablei(cap, index);
}
// Reads a driver maximum and cuts it to the size of our arrays. The preset 1 matters because a
// failing glGetIntegerv leaves value unwritten; the result always lies in 1..most. With most 8, a
// driver that reports 4 gives 4 and one that reports 32 gives 8.
int Limit(GLenum what, int most) {
  GLint value = 1;
  glGetIntegerv(what, &value);
  return std::clamp(static_cast<int>(value), 1, most);
}
}  // namespace

// Needs the host's context current, and has to run before the first state change of the call,
// because Restore replays whatever is found here.
void StateSnapshot::Capture() {
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline_);
  // Read before the texture loop below, which moves the active unit; read after it, this would
  // hold the last unit visited instead of the host's.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer_);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo_);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_);
  // The active flag stays true while feedback is paused, so both flags are needed to tell a host
  // that is recording from one that paused feedback itself.
  glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, &feedbackActive_);
  glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_PAUSED, &feedbackPaused_);

  // An index at or above the driver's maximum is a GL error, so the count is stored and Restore
  // walks the same range.
  viewports_ = Limit(GL_MAX_VIEWPORTS, kViewports);
  for (int i = 0; i < viewports_; ++i) {
    const auto index = static_cast<GLuint>(i);
    glGetFloati_v(GL_VIEWPORT, index, viewport_[i]);
    glGetIntegeri_v(GL_SCISSOR_BOX, index, scissorBox_[i]);
    scissorTest_[i] = glIsEnabledi(GL_SCISSOR_TEST, index);
  }
  drawBuffers_ = Limit(GL_MAX_DRAW_BUFFERS, kDrawBuffers);
  for (int i = 0; i < drawBuffers_; ++i) {
    const auto index = static_cast<GLuint>(i);
    blend_[i] = glIsEnabledi(GL_BLEND, index);
    glGetBooleani_v(GL_COLOR_WRITEMASK, index, colorMask_[i]);
    glGetIntegeri_v(GL_BLEND_SRC_RGB, index, &blendFunc_[i][0]);
    glGetIntegeri_v(GL_BLEND_DST_RGB, index, &blendFunc_[i][1]);
    glGetIntegeri_v(GL_BLEND_SRC_ALPHA, index, &blendFunc_[i][2]);
    glGetIntegeri_v(GL_BLEND_DST_ALPHA, index, &blendFunc_[i][3]);
    glGetIntegeri_v(GL_BLEND_EQUATION_RGB, index, &blendEquation_[i][0]);
    glGetIntegeri_v(GL_BLEND_EQUATION_ALPHA, index, &blendEquation_[i][1]);
  }
  for (int unit = 0; unit < kUnits; ++unit) {
    // The three binding queries below answer for the active unit, hence the switch on each turn.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D_[unit]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &texture2DArray_[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler_[unit]);
  }
  glActiveTexture(static_cast<GLenum>(activeUnit_));

  for (int i = 0; i < kSwitchCount; ++i) switches_[i] = glIsEnabled(kSwitches[i]);
  for (int i = 0; i < kClipDistances; ++i) clipDistance_[i] = glIsEnabled(static_cast<GLenum>(GL_CLIP_DISTANCE0 + i));
  glGetFloatv(GL_BLEND_COLOR, blendColor_);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
  glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
  glGetIntegerv(GL_CULL_FACE_MODE, &cullFace_);
  glGetIntegerv(GL_FRONT_FACE, &frontFace_);
  glGetIntegerv(GL_LOGIC_OP_MODE, &logicOp_);
  glGetIntegerv(GL_CLAMP_READ_COLOR, &clampReadColor_);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
  pixelStore_.Capture();
}

// If the host left feedback recording, it must already be paused when this runs: GL refuses a
// program change while feedback records, and glResumeTransformFeedback fails unless it is paused.
void StateSnapshot::Restore() const {
  glBindVertexArray(static_cast<GLuint>(vertexArray_));
  // The array buffer binding belongs to the context and not to the vertex array, so binding the
  // vertex array does not bring it back.
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniformBuffer_));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo_));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));

  // The rows of four lie one after another in memory, so a pointer to the first element serves as
  // the packed array these calls expect.
  glViewportArrayv(0, viewports_, &viewport_[0][0]);
  glScissorArrayv(0, viewports_, &scissorBox_[0][0]);
  for (int i = 0; i < viewports_; ++i) SetCap(GL_SCISSOR_TEST, static_cast<GLuint>(i), scissorTest_[i]);
  for (int i = 0; i < drawBuffers_; ++i) {
    const auto index = static_cast<GLuint>(i);
    SetCap(GL_BLEND, index, blend_[i]);
    glColorMaski(index, colorMask_[i][0], colorMask_[i][1], colorMask_[i][2], colorMask_[i][3]);
    glBlendFuncSeparatei(index, static_cast<GLenum>(blendFunc_[i][0]), static_cast<GLenum>(blendFunc_[i][1]),
                         static_cast<GLenum>(blendFunc_[i][2]), static_cast<GLenum>(blendFunc_[i][3]));
    glBlendEquationSeparatei(index, static_cast<GLenum>(blendEquation_[i][0]),
                             static_cast<GLenum>(blendEquation_[i][1]));
  }
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D_[unit]));
    glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(texture2DArray_[unit]));
    // Unlike glActiveTexture, this takes the unit as a plain number, 0 to 15, without GL_TEXTURE0
    // added.
    glBindSampler(static_cast<GLuint>(unit), static_cast<GLuint>(sampler_[unit]));
  }
  glActiveTexture(static_cast<GLenum>(activeUnit_));

  for (int i = 0; i < kSwitchCount; ++i) SetCap(kSwitches[i], switches_[i]);
  for (int i = 0; i < kClipDistances; ++i) SetCap(static_cast<GLenum>(GL_CLIP_DISTANCE0 + i), clipDistance_[i]);
  glBlendColor(blendColor_[0], blendColor_[1], blendColor_[2], blendColor_[3]);
  glDepthMask(depthMask_);
  glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode_[0]));
  glCullFace(static_cast<GLenum>(cullFace_));
  glFrontFace(static_cast<GLenum>(frontFace_));
  glLogicOp(static_cast<GLenum>(logicOp_));
  glClampColor(GL_CLAMP_READ_COLOR, static_cast<GLenum>(clampReadColor_));
  glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
  pixelStore_.Restore();

  // Programs last: recording transform feedback resumes only with the
  // program it began with in use.
  glBindProgramPipeline(static_cast<GLuint>(pipeline_));
  // A program set here takes precedence over the bound pipeline, which has effect only when
  // program_ is 0.
  glUseProgram(static_cast<GLuint>(program_));
  if (FeedbackRecording()) glResumeTransformFeedback();
}

}  // namespace ovgl
