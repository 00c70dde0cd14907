#include "gl/plugin_state.h"

namespace ovgl {

void SetPluginState(const StateSnapshot& host) {
  // Recording feedback refuses program changes and most draws.
  if (host.FeedbackRecording()) glPauseTransformFeedback();
  glUseProgram(0);
  glBindProgramPipeline(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, host.DrawFramebuffer());
  for (int unit = 0; unit < StateSnapshot::kUnits; ++unit) glBindSampler(static_cast<GLuint>(unit), 0);
  glActiveTexture(GL_TEXTURE0);
  SetPlainPixelStore(4);

  for (GLenum cap : StateSnapshot::kSwitches) {
    // The GL defaults: only dithering and multisampling start on.
    if (cap == GL_DITHER || cap == GL_MULTISAMPLE) glEnable(cap); else glDisable(cap);
  }
  for (int i = 0; i < StateSnapshot::kClipDistances; ++i) glDisable(static_cast<GLenum>(GL_CLIP_DISTANCE0 + i));
  glDisable(GL_SCISSOR_TEST);  // every viewport's
  glDisable(GL_BLEND);         // every draw buffer's
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendColor(0.f, 0.f, 0.f, 0.f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glLogicOp(GL_COPY);
  glClampColor(GL_CLAMP_READ_COLOR, GL_FIXED_ONLY);
}

}  // namespace ovgl
