/*
 * Does the GL work around a draw: paired targets, uniforms set by name, and scopes that save state
 * before changing it. A ScopedPass saves the current bindings through its members, then binds
 * target and program; a PassInputs built inside it binds the textures, and the draw follows. The
 * setters write to the program in use, so it must be bound before they are called.
 */
#include "framework/gl_pass.h"

namespace fx {

// Both targets or neither: if the second fails, the first is released too.
bool TargetPair::Create(Size size, ovgl::TargetFormat format) {
  index_ = 0;
  if (targets_[0].Create(size.width, size.height, format) && targets_[1].Create(size.width, size.height, format))
    return true;
  Reset();
  return false;
}

void TargetPair::Reset() {
  targets_[0].Reset();
  targets_[1].Reset();
  index_ = 0;
}

void TargetPair::Clear() const {
  ClearTarget(targets_[0]);
  ClearTarget(targets_[1]);
}

void ClearTarget(const ovgl::RenderTarget& target) {
  if (!target.Valid()) return;
  ovgl::ScopedFramebufferBinding keep;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.Fbo());
  const GLfloat transparent[4] = {0.f, 0.f, 0.f, 0.f};
  glClearBufferfv(GL_COLOR, 0, transparent);
}

bool DrawBufferKeepsEightBits() {
  GLint buffer = GL_NONE;
  glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
  if (buffer == GL_NONE) return false;
  // Attachment queries on the default framebuffer take the left buffers' names, not GL_BACK or
  // GL_FRONT.
  if (buffer == GL_BACK) buffer = GL_BACK_LEFT;
  if (buffer == GL_FRONT) buffer = GL_FRONT_LEFT;
  auto query = [buffer](GLenum name) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, static_cast<GLenum>(buffer), name, &value);
    return value;
  };
  const GLint alpha = query(GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
  // An sRGB attachment converts on writing only while GL_FRAMEBUFFER_SRGB is enabled; with it off,
  // values are stored unchanged.
  const bool srgb = query(GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING) == GL_SRGB && glIsEnabled(GL_FRAMEBUFFER_SRGB);
  return query(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 && query(GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
         query(GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 && (alpha == 8 || alpha == 0) &&
         query(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_UNSIGNED_NORMALIZED && !srgb;
}

// A name the program doesn't use gives location -1, which glUniform ignores, so callers may set
// uniforms a shader lacks.
void SetUniform(GLuint program, const char* name, int value) {
  glUniform1i(glGetUniformLocation(program, name), value);
}
void SetUniform(GLuint program, const char* name, float value) {
  glUniform1f(glGetUniformLocation(program, name), value);
}
void SetUniform(GLuint program, const char* name, float x, float y) {
  glUniform2f(glGetUniformLocation(program, name), x, y);
}
// Leaves unit active, so a caller that needs another unit must select it afterwards.
void BindSampler(GLuint program, const char* name, int unit, GLuint texture) {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program, name), unit);
}

ScopedUnits::ScopedUnits(std::initializer_list<int> units) {
  size_t slot = 0;
  for (int unit : units) Keep(slot++, unit);
}

ScopedUnits::ScopedUnits(UnitRange units) {
  for (int unit = units.first; unit < units.end; ++unit) Keep(static_cast<size_t>(unit - units.first), unit);
}

void ScopedUnits::Keep(size_t slot, int unit) {
  if (slot < keep_.size() && unit >= 0) keep_[slot].emplace(static_cast<GLenum>(GL_TEXTURE0 + unit));
}

// keep_ is built before the body binds anything, so it saves the earlier textures. With three
// inputs and firstKept 2 it saves unit 2 alone; with one input the range is empty.
PassInputs::PassInputs(GLuint program, std::initializer_list<PassInput> inputs, int firstKept)
    : keep_(UnitRange{firstKept, static_cast<int>(inputs.size())}) {
  int unit = 0;
  for (const PassInput& input : inputs) BindSampler(program, input.sampler, unit++, input.texture);
}

ScopedPass::ScopedPass(const ovgl::RenderTarget& target, GLuint program)
    : ScopedPass(target.Fbo(), Size{target.Width(), target.Height()}, program) {}

// The members have saved the old state by the time this body runs.
ScopedPass::ScopedPass(GLuint framebuffer, Size size, GLuint program) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.width, size.height);
  glUseProgram(program);
  glDisable(GL_BLEND);
}

}  // namespace fx
