// The card geometry as the shader gets it: the emitted GLSL compiled in a
// real 4.1 core context gives the same card as the layout's C++.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl/objects.h"
#include "gl/state.h"
#include "plugin/core/card_geometry.h"
#include "tools/glcontext/gl_context.h"

namespace visagrid {
namespace {

const char* kVertex =
    "#version 410 core\nin vec4 vPosition; in vec2 vUV; out vec2 uv;\n"
    "void main(){ uv = vUV; gl_Position = vPosition; }\n";

TEST(CardGeometryGl, ShaderCardMatchesTheLayoutCard) {
  std::string error;
  std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  const std::string fragment =
      "#version 410 core\n" + CardGeometryGlsl() +
      "uniform vec4 box; uniform float aspect, pad, size, cardAspect;\n"
      "out vec4 fragColor;\n"
      "void main(){ fragColor = cardRect(box, aspect, pad, size, cardAspect); }\n";
  std::string log, stage;
  ovgl::ProgramName program = ovgl::LinkProgram(kVertex, fragment, &log, &stage);
  ASSERT_TRUE(program) << stage << ": " << log;
  ovgl::FullscreenQuad quad;
  ASSERT_TRUE(quad.Create());
  ovgl::RenderTarget target;
  ASSERT_TRUE(target.Create(1, 1, ovgl::TargetFormat::RGBA32F));

  struct Case {
    std::array<float, 4> box;
    float aspect, pad, size, cardAspect;
  } cases[] = {
      {{0.375f, 0.375f, 0.625f, 0.625f}, 1.0f, 0.25f, 1.0f, 0.72f},
      {{0.1f, 0.2f, 0.2f, 0.7f}, 1.7778f, 0.0f, 2.5f, 1.6f},   // tall face: height decides
      {{0.5f, 0.1f, 0.9f, 0.3f}, 0.5625f, 1.0f, 0.4f, 0.05f},  // aspect raised to 0.2
  };
  ovgl::ScopedFramebufferBinding keepFbo;
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedProgram keepProgram;
  glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
  glViewport(0, 0, 1, 1);
  glUseProgram(program.Get());
  for (const Case& c : cases) {
    glUniform4f(glGetUniformLocation(program.Get(), "box"), c.box[0], c.box[1], c.box[2], c.box[3]);
    glUniform1f(glGetUniformLocation(program.Get(), "aspect"), c.aspect);
    glUniform1f(glGetUniformLocation(program.Get(), "pad"), c.pad);
    glUniform1f(glGetUniformLocation(program.Get(), "size"), c.size);
    glUniform1f(glGetUniformLocation(program.Get(), "cardAspect"), c.cardAspect);
    quad.Draw();
    float pixel[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    const card::CardRect cpu = card::CardForFaceBox(c.box, c.aspect, c.pad, c.size, c.cardAspect);
    EXPECT_NEAR(pixel[0], cpu.cx, 1e-5f);
    EXPECT_NEAR(pixel[1], cpu.cy, 1e-5f);
    EXPECT_NEAR(pixel[2], cpu.hw, 1e-5f);
    EXPECT_NEAR(pixel[3], cpu.hh, 1e-5f);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(CardGeometryGl, ShaderRollMatchesTheLayoutRoll) {
  std::string error;
  std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  const std::string fragment =
      "#version 410 core\n" + CardGeometryGlsl() +
      "uniform vec4 eyes; uniform float aspect, tilt;\n"
      "out vec4 fragColor;\n"
      "void main(){ fragColor = vec4(cardRoll(eyes, aspect, tilt)); }\n";
  std::string log, stage;
  ovgl::ProgramName program = ovgl::LinkProgram(kVertex, fragment, &log, &stage);
  ASSERT_TRUE(program) << stage << ": " << log;
  ovgl::FullscreenQuad quad;
  ASSERT_TRUE(quad.Create());
  ovgl::RenderTarget target;
  ASSERT_TRUE(target.Create(1, 1, ovgl::TargetFormat::RGBA32F));
  struct Case {
    std::array<float, 4> eyes;
    float aspect, tilt;
  } cases[] = {
      {{0.4f, 0.5f, 0.5f, 0.52f}, 1.7778f, 1.0f},   // a slight roll
      {{0.5f, 0.52f, 0.4f, 0.5f}, 1.7778f, 1.0f},   // the same pair swapped
      {{0.4f, 0.4f, 0.5f, 0.6f}, 1.0f, 0.5f},       // beyond the limit, half tilt
      {{0.5f, 0.4f, 0.5f, 0.6f}, 1.0f, 1.0f},       // eyes one above the other
  };
  ovgl::ScopedFramebufferBinding keepFbo;
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedProgram keepProgram;
  glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
  glViewport(0, 0, 1, 1);
  glUseProgram(program.Get());
  for (const Case& c : cases) {
    glUniform4f(glGetUniformLocation(program.Get(), "eyes"), c.eyes[0], c.eyes[1], c.eyes[2], c.eyes[3]);
    glUniform1f(glGetUniformLocation(program.Get(), "aspect"), c.aspect);
    glUniform1f(glGetUniformLocation(program.Get(), "tilt"), c.tilt);
    quad.Draw();
    float pixel[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    EXPECT_NEAR(pixel[0], card::CardRoll(c.eyes, c.aspect, c.tilt), 1e-5f);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace visagrid
