// The card geometry as the shader gets it: the emitted GLSL compiled in a
// real 4.1 core context gives the same card as the layout's C++.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "gl/objects.h"
#include "gl/state.h"
#include "plugin/core/card_geometry.h"
#include "tools/glcontext/gl_context.h"

namespace visagrid {
namespace {

// The fragment shader never reads uv, which GLSL allows for a vertex output.
const char* kVertex =
    "#version 410 core\nin vec4 vPosition; in vec2 vUV; out vec2 uv;\n"
    "void main(){ uv = vUV; gl_Position = vPosition; }\n";

// The card geometry's GLSL with a main that writes one value into a 1 x 1
// float target, drawn by Read after the test has set its uniforms.
class GeometryProbe {
 public:
  explicit GeometryProbe(const std::string& declarations, const std::string& written) {
    std::string error;
    context_ = hostgl::Context::Create(&error);
    if (!context_) {
      error_ = error;
      return;
    }
    const std::string fragment = "#version 410 core\n" + CardGeometryGlsl() + declarations +
                                 "out vec4 fragColor;\nvoid main(){ fragColor = " + written + "; }\n";
    std::string log, stage;
    program_ = ovgl::LinkProgram(kVertex, fragment, &log, &stage);
    if (!program_) error_ = stage + ": " + log;
    else if (!quad_.Create() || !target_.Create(1, 1, ovgl::TargetFormat::RGBA32F)) error_ = "quad or target";
  }
  const std::string& Error() const { return error_; }
  GLint Uniform(const char* name) const { return glGetUniformLocation(program_.Get(), name); }
  // Binds the program and target (restored on the way out of the test).
  void Use() const {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
    glViewport(0, 0, 1, 1);
    glUseProgram(program_.Get());
  }
  std::array<float, 4> Read() const {
    quad_.Draw();
    std::array<float, 4> pixel = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel.data());
    return pixel;
  }

 private:
  std::unique_ptr<hostgl::Context> context_;
  ovgl::ProgramName program_;
  ovgl::FullscreenQuad quad_;
  ovgl::RenderTarget target_;
  std::string error_;
};

TEST(CardGeometryGl, ShaderCardMatchesTheLayoutCard) {
  const GeometryProbe probe("uniform vec4 box; uniform float aspect, pad, size, cardAspect;\n",
                            "cardRect(box, aspect, pad, size, cardAspect)");
  ASSERT_EQ(probe.Error(), "");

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
  probe.Use();
  for (const Case& c : cases) {
    glUniform4f(probe.Uniform("box"), c.box[0], c.box[1], c.box[2], c.box[3]);
    glUniform1f(probe.Uniform("aspect"), c.aspect);
    glUniform1f(probe.Uniform("pad"), c.pad);
    glUniform1f(probe.Uniform("size"), c.size);
    glUniform1f(probe.Uniform("cardAspect"), c.cardAspect);
    const std::array<float, 4> pixel = probe.Read();
    const card::CardRect cpu = card::CardForFaceBox(c.box, c.aspect, c.pad, c.size, c.cardAspect);
    EXPECT_NEAR(pixel[0], cpu.cx, 1e-5f);
    EXPECT_NEAR(pixel[1], cpu.cy, 1e-5f);
    EXPECT_NEAR(pixel[2], cpu.hw, 1e-5f);
    EXPECT_NEAR(pixel[3], cpu.hh, 1e-5f);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(CardGeometryGl, ShaderRollMatchesTheLayoutRoll) {
  const GeometryProbe probe("uniform vec4 eyes; uniform float aspect, tilt;\n", "vec4(cardRoll(eyes, aspect, tilt))");
  ASSERT_EQ(probe.Error(), "");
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
  probe.Use();
  for (const Case& c : cases) {
    glUniform4f(probe.Uniform("eyes"), c.eyes[0], c.eyes[1], c.eyes[2], c.eyes[3]);
    glUniform1f(probe.Uniform("aspect"), c.aspect);
    glUniform1f(probe.Uniform("tilt"), c.tilt);
    const std::array<float, 4> pixel = probe.Read();
    EXPECT_NEAR(pixel[0], card::CardRoll(c.eyes, c.aspect, c.tilt), 1e-5f);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace visagrid
