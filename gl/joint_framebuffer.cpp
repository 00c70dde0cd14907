/*
 * Attaches one to kMostTargets valid textures of equal size to one framebuffer, so that a single
 * draw can write them all. Create empties the object first and takes over the new framebuffer only
 * once it is complete, so a failure leaves it empty. Only texture names are attached: when a
 * target's texture is recreated, Create has to run again.
 */
#include "gl/joint_framebuffer.h"

#include "gl/state.h"

namespace ovgl {

bool JointFramebuffer::Create(std::initializer_list<const RenderTarget*> targets) {
  Reset();
  const int count = static_cast<int>(targets.size());
  if (count < 1 || count > kMostTargets) return false;
  GLint most = 1;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &most);
  if (count > most) return false;
  const RenderTarget* first = *targets.begin();
  for (const RenderTarget* target : targets)
    if (!target || !target->Valid() || target->Width() != first->Width() || target->Height() != first->Height())
      return false;

  ScopedFramebufferBinding keep;
  FramebufferName fbo = MakeFramebuffer();
  if (!fbo) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.Get());
  GLenum buffers[kMostTargets] = {};
  int i = 0;
  for (const RenderTarget* target : targets) {
    // The position in the list is both attachment and draw buffer index, so the first target
    // receives the shader's output at location 0, the second the one at 1.
    buffers[i] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
    glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], GL_TEXTURE_2D, target->ColorTexture(), 0);
    ++i;
  }
  glDrawBuffers(count, buffers);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);  // before the name dies, so the restored binding is not stale
    return false;
  }
  fbo_ = std::move(fbo);
  width_ = first->Width();
  height_ = first->Height();
  targets_ = count;
  return true;
}

void JointFramebuffer::Reset() {
  fbo_.Reset();
  width_ = height_ = targets_ = 0;
}

}  // namespace ovgl
