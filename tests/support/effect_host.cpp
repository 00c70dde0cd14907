/*
 * Plays the host for one effect. The constructor uploads the painted picture and creates the
 * framebuffer, Init and Frame bind that framebuffer before calling the effect, and Read, At and
 * State then look at what it left. The picture's size and the output's size are kept apart, so an
 * output resize touches neither the input texture nor info_.
 */
#include "effect_host.h"

#include <algorithm>

#include "gl_pictures.h"
#include "tools/visagrid/gl_state_check.h"

namespace testsupport {

EffectHost::EffectHost(int width, int height, const std::function<Rgba(int, int)>& pixel, int allocatedWidth,
                       int allocatedHeight, ovgl::TargetFormat output)
    : width_(width),
      height_(height),
      allocW_(std::max(width, allocatedWidth)),
      allocH_(std::max(height, allocatedHeight)),
      outWidth_(width),
      outHeight_(height),
      outputFormat_(output) {
  // Hosts hand their layers over in 8 bits.
  input_ = ovgl::MakeTexture();
  AllocateTexture(input_.Get(), allocW_, allocH_, ovgl::TargetFormat::RGBA8);
  SetPicture(pixel);
  output_.Create(width, height, outputFormat_);
  // SetPicture writes into this same texture, so the name and sizes recorded here stay right for
  // every later frame.
  info_ = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(allocW_),
           static_cast<uint32_t>(allocH_), input_.Get()};
}

void EffectHost::SetPicture(const std::function<Rgba(int, int)>& pixel) {
  WritePicture(input_.Get(), Painted(width_, height_, pixel), ovgl::TargetFormat::RGBA8);
}

// The effect is not told of the new size here. It meets it as the GL viewport of the next Frame,
// or as Viewport() in another Init.
void EffectHost::SetOutputSize(int width, int height) {
  outWidth_ = width;
  outHeight_ = height;
  output_.Create(width, height, outputFormat_);
}

ffgl::Viewport EffectHost::Viewport() const {
  return {0, 0, static_cast<uint32_t>(outWidth_), static_cast<uint32_t>(outHeight_)};
}

void EffectHost::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
  glViewport(0, 0, outWidth_, outHeight_);
}

ffglqs::FFResult EffectHost::Init(ffglqs::Plugin& effect) const {
  Bind();
  return effect.InitGL(Viewport());
}

ffglqs::FFResult EffectHost::Frame(ffglqs::Plugin& effect, double seconds) const {
  Bind();
  // Cleared to transparent, so nothing of an earlier frame shows through where the effect draws
  // nothing.
  const GLfloat clear[4] = {0.f, 0.f, 0.f, 0.f};
  glClearBufferfv(GL_COLOR, 0, clear);
  effect.SetHostTime(seconds);
  ffgl::ProcessOpenGLRecord record{1, infoList_, output_.Fbo()};
  return effect.ProcessOpenGL(&record);
}

Picture EffectHost::Read() const { return ReadFramebuffer(output_.Fbo(), outWidth_, outHeight_); }

// Reads the whole framebuffer back for one pixel; to look at many, keep one Read().
Rgba EffectHost::At(int x, int y) const { return Read().At(x, y); }

std::string EffectHost::State() const {
  glstate::Expected expected;
  expected.framebuffer = output_.Fbo();
  expected.viewport[2] = outWidth_;
  expected.viewport[3] = outHeight_;
  return glstate::DescribeDifferences(expected);
}

}  // namespace testsupport
