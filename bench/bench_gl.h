// What the GL benchmarks share: a headless GL 4.1 core context with our
// entry points loaded, and the median of timings.
#pragma once
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/quickstart.h"
#include "gl/gl.h"
#include "gl/objects.h"
#include "tools/glcontext/gl_context.h"

namespace bench {

// The context, current and loaded; null (said on standard error) when the
// machine has none.
inline std::unique_ptr<hostgl::Context> OpenGLContext() {
  std::string error;
  std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(&error);
  if (!context) {
    std::fprintf(stderr, "no GL context: %s\n", error.c_str());
    return nullptr;
  }
  ovgl::Load();
  return context;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A keyed figure: an opaque, coloured ellipse on a transparent background,
// its centre shift pixels right of the middle, in a linear RGBA8 texture.
inline ovgl::Texture KeyedFigure(int width, int height, int shift = 0) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float dx = (x - shift - width / 2) / (width * 0.2f), dy = (y - height / 2) / (height * 0.4f);
      if (dx * dx + dy * dy > 1.f) continue;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = 90;
      p[3] = 255;
    }
  ovgl::Texture texture = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// A busy RGBA8 picture (a byte ramp), in a linear texture: input for passes
// whose cost does not depend on what they show.
inline ovgl::Texture PatternTexture(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7) & 255);
  ovgl::Texture texture = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

// Binds an effect's main program with what the framework would send it for
// a width x height main pass of its own (no field stage ran: a 320 x 180
// grid's texel, the whole input, output pixels).
inline void UseMainProgram(const ffglqs::Plugin& effect, GLuint program, int width, int height) {
  glUseProgram(program);
  effect.SendStandardUniforms(program);
  effect.SendParamUniforms(program);
  glUniform2f(glGetUniformLocation(program, "maxUV"), 1.f, 1.f);
  glUniform2f(glGetUniformLocation(program, "resolution"), static_cast<float>(width), static_cast<float>(height));
  glUniform1f(glGetUniformLocation(program, "fxPixelScale"), 1.f);
  glUniform2f(glGetUniformLocation(program, "fieldTexel"), 1.f / 320.f, 1.f / 180.f);
}

}  // namespace bench
