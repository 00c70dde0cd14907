// The GL layer in a real 4.1 core context: targets of each format, the quad,
// program linking with its error text, and guards that restore state.
#include <gtest/gtest.h>

#include "gl/objects.h"
#include "gl/state.h"
#include "gl_test.h"

namespace {

// Runs the GL wrappers against a live context and judges them by what plain GL calls read back.
// The tests create targets, a quad and linked programs, draw or clear with them, then compare
// pixels, binding queries and error text with known values. Most of the order inside them comes
// from C++ scopes: a guard saves state when it is declared and puts it back when its block closes,
// so it has to stand before the calls it is meant to undo.
class GlLayer : public testsupport::GlTest {
 protected:
};

const char* kVertex =
    "#version 410 core\nin vec4 vPosition; in vec2 vUV; out vec2 uv;\n"
    "void main(){ uv = vUV; gl_Position = vPosition; }\n";

TEST_F(GlLayer, TargetsOfEveryFormatClearAndReadBack) {
  for (auto format : {ovgl::TargetFormat::RGBA8, ovgl::TargetFormat::RGBA16F, ovgl::TargetFormat::RGBA32F}) {
    ovgl::RenderTarget target;
    ASSERT_TRUE(target.Create(7, 3, format));
    // Declared after the target, so it is destroyed first: the old framebuffer is bound again
    // before the target goes away at the end of each pass.
    ovgl::ScopedFramebufferBinding keep;
    glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    float pixel[4] = {0, 0, 0, 0};
    // Column 6, row 2 is the far corner of a 7x3 target, so a target made too small would not give
    // the clear colour here.
    glReadPixels(6, 2, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    // The tolerance leaves room for 8-bit storage: 0.25 becomes 64/255, about 0.251.
    EXPECT_NEAR(pixel[0], 0.25f, 0.01f);
    EXPECT_NEAR(pixel[2], 0.75f, 0.01f);
  }
  ovgl::RenderTarget bad;
  EXPECT_FALSE(bad.Create(0, 5, ovgl::TargetFormat::RGBA8));
  // A width of 1048576 must be refused before GL sees it, since the next check wants no error left
  // pending.
  EXPECT_FALSE(bad.Create(1 << 20, 5, ovgl::TargetFormat::RGBA8));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlLayer, QuadDrawsItsUvsThroughALinkedProgram) {
  std::string log, stage;
  ovgl::ProgramName program = ovgl::LinkProgram(
      kVertex, "#version 410 core\nin vec2 uv; out vec4 fragColor; void main(){ fragColor = vec4(uv, 0.0, 1.0); }\n",
      &log, &stage);
  ASSERT_TRUE(program) << log;
  ovgl::FullscreenQuad quad;
  ASSERT_TRUE(quad.Create());
  ovgl::RenderTarget target;
  ASSERT_TRUE(target.Create(4, 4, ovgl::TargetFormat::RGBA32F));
  {
    ovgl::ScopedFramebufferBinding keepFbo;
    ovgl::ScopedViewport keepViewport;
    ovgl::ScopedProgram use(program.Get());
    glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
    glViewport(0, 0, 4, 4);
    quad.Draw();
    float pixel[4];
    // Pixel centres carry the UVs: column 3 of 4 gives 3.5/4 = 0.875, and row 0, the bottom one,
    // gives 0.5/4 = 0.125.
    glReadPixels(3, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    EXPECT_NEAR(pixel[0], 0.875f, 1e-4);  // centre of the last column
    EXPECT_NEAR(pixel[1], 0.125f, 1e-4);
  }
  // Starts at -1 so that a query which writes nothing cannot pass for program 0.
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
}

TEST_F(GlLayer, CompileErrorsNameTheStageAndCarryTheDriverLog) {
  std::string log, stage;
  EXPECT_FALSE(ovgl::LinkProgram(kVertex, "#version 410 core\nvoid main(){ undefinedCall(); }\n", &log, &stage));
  EXPECT_EQ(stage, "Fragment");
  EXPECT_NE(log.find("undefinedCall"), std::string::npos) << log;
  // Both sources are unusable here, yet the vertex stage is the one reported.
  EXPECT_FALSE(ovgl::LinkProgram("#version 410 core\nvoid main(){ x; }\n", "", &log, &stage));
  EXPECT_EQ(stage, "Vertex");
}

TEST_F(GlLayer, GuardsRestoreWhatTheyCover) {
  ovgl::Texture texture = ovgl::MakeTexture();
  glViewport(1, 2, 3, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  {
    ovgl::ScopedViewport v;
    ovgl::ScopedPixelStore p;
    ovgl::ScopedUnitTextureBinding unit7(GL_TEXTURE7);
    ovgl::ScopedActiveTexture active;
    glViewport(0, 0, 9, 9);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, texture.Get());
  }
  GLint viewport[4], alignment = 0, active = 0, bound = -1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // A 2D binding is queried through the active unit, so unit 7 has to be selected first. That is
  // why the restored active unit was read before this line.
  glActiveTexture(GL_TEXTURE7);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(viewport[2], 3);
  EXPECT_EQ(alignment, 4);
  EXPECT_EQ(active, GL_TEXTURE0);
  EXPECT_EQ(bound, 0);
}

}  // namespace
