/*
 * Plays the host for effect tests: it fills an input texture from a per-pixel function, has a
 * plug-in draw into an output target, and reads the result back as floats. EnsureContext has to
 * succeed before a Host is built, because the constructor makes GL calls at once. After that the
 * order is Init, then Frame, then Read or At, with SetPicture between frames to change the input.
 * Input and output sizes are separate, so a test can draw a small picture into a target of another
 * shape.
 */
#include "gl_host.h"

#include <algorithm>
#include <cmath>

#include "tools/visagrid/gl_state_check.h"
#include "tools/glcontext/gl_context.h"

namespace fxtest {

bool EnsureContext(std::string* error) {
  static std::unique_ptr<hostgl::Context> context;
  static std::string failure;
  if (!context && failure.empty()) {
    context = hostgl::Context::Create(&failure);
    // A failure must leave some text behind: an empty string would make the next call try again
    // instead of repeating the first result.
    if (!context && failure.empty()) failure = "no GL context";
  }
  if (error) *error = failure;
  return context != nullptr;
}

// The allocated size is raised to at least the picture size, so 0 means no padding. A width of 64
// with 100 allocated gives a texture 100 wide whose picture covers the first 64 columns.
Host::Host(int width, int height, const std::function<Rgba(int, int)>& pixel, int allocatedWidth,
           int allocatedHeight, ovgl::TargetFormat output)
    : width_(width),
      height_(height),
      allocW_(std::max(width, allocatedWidth)),
      allocH_(std::max(height, allocatedHeight)),
      outWidth_(width),
      outHeight_(height),
      outputFormat_(output) {
  input_ = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, input_.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, allocW_, allocH_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  SetPicture(pixel);
  output_.Create(width, height, outputFormat_);
  info_ = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(allocW_),
           static_cast<uint32_t>(allocH_), input_.Get()};
}

void Host::SetPicture(const std::function<Rgba(int, int)>& pixel) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width_) * height_ * 4);
  // Clamping comes before the cast, since 1.2 would give 306 and wrap to 50. Rounding takes 0.5
  // (127.5) to 128.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Rgba c = pixel(x, y);
      uint8_t* p = &bytes[(static_cast<size_t>(y) * width_ + x) * 4];
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
      p[3] = byte(c.a);
    }
  glBindTexture(GL_TEXTURE_2D, input_.Get());
  // Overwrites the picture area in place, so the texture name and sizes held in info_ stay valid.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Host::SetOutputSize(int width, int height) {
  outWidth_ = width;
  outHeight_ = height;
  output_.Create(width, height, outputFormat_);
}

ffgl::Viewport Host::Viewport() const {
  return {0, 0, static_cast<uint32_t>(outWidth_), static_cast<uint32_t>(outHeight_)};
}

void Host::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
  glViewport(0, 0, outWidth_, outHeight_);
}

ffglqs::FFResult Host::Init(ffglqs::Plugin& effect) const {
  Bind();
  return effect.InitGL(Viewport());
}

ffglqs::FFResult Host::Frame(ffglqs::Plugin& effect, double seconds) const {
  Bind();
  const GLfloat clear[4] = {0.f, 0.f, 0.f, 0.f};
  // Pixels the plug-in leaves untouched read back as transparent black, not as the previous frame.
  glClearBufferfv(GL_COLOR, 0, clear);
  effect.SetHostTime(seconds);
  ffgl::ProcessOpenGLRecord record{1, infoList_, output_.Fbo()};
  return effect.ProcessOpenGL(&record);
}

std::vector<Rgba> Host::Read() const {
  std::vector<Rgba> pixels(static_cast<size_t>(outWidth_) * outHeight_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, output_.Fbo());
  // Rows run from the bottom up. Float targets keep values outside 0 to 1, while 8-bit ones come
  // back as level / 255.
  glReadPixels(0, 0, outWidth_, outHeight_, GL_RGBA, GL_FLOAT, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
  return pixels;
}

// Reads back the whole target on each call; for many pixels, call Read once and index the result.
Rgba Host::At(int x, int y) const { return Read()[static_cast<size_t>(y) * outWidth_ + x]; }

std::string Host::State() const {
  glstate::Expected expected;
  expected.framebuffer = output_.Fbo();
  expected.viewport[2] = outWidth_;
  expected.viewport[3] = outHeight_;
  return glstate::DescribeDifferences(expected);
}

std::vector<Rgba> ReadTexture(GLuint texture, int* width, int* height) {
  // llvmpipe's texture read-back does not wait for a clear still queued
  // with nothing drawn after it.
  glFinish();
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
  std::vector<Rgba> texels(static_cast<size_t>(*width) * *height);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

}  // namespace fxtest
