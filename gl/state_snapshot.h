// The GL state a plug-in call may change or depend on, captured when the
// host calls us and put back before we return, so every call hands the
// host's context back exactly as it came, whatever a pass on the way changed.
#pragma once
#include "gl/gl.h"
#include "gl/pixel_store.h"

namespace ovgl {

class StateSnapshot {
 public:
  static constexpr int kUnits = 16;        // texture units saved
  static constexpr int kDrawBuffers = 8;   // per-buffer blend and colour mask
  static constexpr int kViewports = 16;    // glViewport and glScissor set all of them
  static constexpr int kClipDistances = 8;
  // Switches whose enable flag a host may leave either way.
  static constexpr GLenum kSwitches[] = {
      GL_DEPTH_TEST,           GL_STENCIL_TEST,        GL_CULL_FACE,          GL_RASTERIZER_DISCARD,
      GL_FRAMEBUFFER_SRGB,     GL_COLOR_LOGIC_OP,      GL_POLYGON_SMOOTH,     GL_DITHER,
      GL_MULTISAMPLE,          GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
      GL_SAMPLE_MASK,          GL_SAMPLE_SHADING,
  };
  static constexpr int kSwitchCount = static_cast<int>(sizeof kSwitches / sizeof kSwitches[0]);

  void Capture();
  void Restore() const;
  // Transform feedback the host left recording: it must be paused before we
  // draw or change programs, and resumed after.
  bool FeedbackRecording() const { return feedbackActive_ && !feedbackPaused_; }
  GLuint DrawFramebuffer() const { return static_cast<GLuint>(drawFbo_); }

 private:
  GLint program_ = 0, pipeline_ = 0, activeUnit_ = GL_TEXTURE0, vertexArray_ = 0, arrayBuffer_ = 0;
  GLint uniformBuffer_ = 0;
  GLint drawFbo_ = 0, readFbo_ = 0, renderbuffer_ = 0;
  GLboolean feedbackActive_ = GL_FALSE, feedbackPaused_ = GL_FALSE;
  int viewports_ = 1, drawBuffers_ = 1;
  GLfloat viewport_[kViewports][4] = {};
  GLint scissorBox_[kViewports][4] = {};
  GLboolean scissorTest_[kViewports] = {};
  GLint texture2D_[kUnits] = {}, texture2DArray_[kUnits] = {}, sampler_[kUnits] = {};
  GLboolean blend_[kDrawBuffers] = {}, colorMask_[kDrawBuffers][4] = {};
  GLint blendFunc_[kDrawBuffers][4] = {}, blendEquation_[kDrawBuffers][2] = {};
  GLfloat blendColor_[4] = {0, 0, 0, 0};
  GLboolean switches_[kSwitchCount] = {}, clipDistance_[kClipDistances] = {};
  GLboolean depthMask_ = GL_TRUE;
  GLint polygonMode_[2] = {GL_FILL, GL_FILL}, cullFace_ = GL_BACK, frontFace_ = GL_CCW, logicOp_ = GL_COPY;
  GLint clampReadColor_ = GL_FIXED_ONLY;
  GLfloat clearColor_[4] = {0, 0, 0, 0};
  PixelStore pixelStore_;
};

}  // namespace ovgl
