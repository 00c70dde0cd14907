// The host's GL state check in a real context: a clean hand-back passes, and
// each way a plug-in can leave the context dirty is named.
#include <gtest/gtest.h>

#include <functional>

#include "gl/objects.h"
#include "gl_test.h"
#include "tools/visagrid/gl_state_check.h"
#include "tools/visagrid/odd_host.h"

namespace {

// Checks that glstate reports a clean context as an empty string and describes each leftover in
// words. SetUp binds a 32x16 target and records it in expected_, the state a plug-in should hand
// back. The first test dirties one piece of state at a time, calling RestoreDefaults between
// cases; the second lets OddHost leave and tidy its own cases. Comparisons go either against
// expected_ or against Readings taken just before a change, which also cover state without a clean
// value.
class GlStateCheck : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this the GL calls below
    // would run with no usable context.
    if (IsSkipped()) return;
    ASSERT_TRUE(target_.Create(32, 16, ovgl::TargetFormat::RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
    glViewport(0, 0, 32, 16);
    expected_.framebuffer = target_.Fbo();
    expected_.viewport[2] = 32;
    expected_.viewport[3] = 16;
  }
  // What the host sets up before each call.
  void RestoreDefaults() {
    // One call may clear just one of several error flags, so it is repeated until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
    glUseProgram(0);
    // Counts down so that the loop ends with unit 0 active, which the clean state requires.
    for (int unit = 15; unit >= 0; --unit) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindVertexArray(0);
    // Draw and read buffers belong to the bound framebuffer, so the target must be bound before
    // they are reset; otherwise another framebuffer would be changed.
    glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, 32, 16);
  }
  ovgl::RenderTarget target_;
  glstate::Expected expected_;
};

TEST_F(GlStateCheck, CleanStatePassesAndEveryLeftoverIsNamed) {
  // The state left by SetUp must already pass, before any object is created.
  EXPECT_EQ(glstate::DescribeDifferences(expected_), "");

  ovgl::Texture texture = ovgl::MakeTexture();
  ovgl::Buffer buffer = ovgl::MakeBuffer();
  ovgl::VertexArray vertexArray = ovgl::MakeVertexArray();
  ovgl::RenderTarget other;
  ASSERT_TRUE(other.Create(4, 4, ovgl::TargetFormat::RGBA8));
  std::string log, stage;
  ovgl::ProgramName program = ovgl::LinkProgram(
      "#version 410 core\nin vec4 vPosition; void main(){ gl_Position = vPosition; }\n",
      "#version 410 core\nout vec4 c; void main(){ c = vec4(1.0); }\n", &log, &stage);
  ASSERT_TRUE(program) << log;

  // The field named holds a fragment to be found in the report, not the whole text, because one
  // change may give several differences.
  struct Case {
    const char* what;
    std::function<void()> dirty;
    const char* named;
  };
  // Each action changes state through plain GL calls. Unit 15 is dirtied with unit 0 made active
  // again, so a check that looked only at the active unit would miss it. The last case provokes an
  // error by binding a name that was never generated, which a core profile refuses.
  const Case cases[] = {
      {"program left bound", [&] { glUseProgram(program.Get()); }, "current program is"},
      {"unit 3 left active", [] { glActiveTexture(GL_TEXTURE3); }, "active texture unit is 3"},
      {"texture on unit 0", [&] { glBindTexture(GL_TEXTURE_2D, texture.Get()); }, "2D texture on unit 0 is"},
      {"texture on unit 15, unit 0 active",
       [&] {
         glActiveTexture(GL_TEXTURE15);
         glBindTexture(GL_TEXTURE_2D, texture.Get());
         glActiveTexture(GL_TEXTURE0);
       },
       "2D texture on unit 15 is"},
      {"array buffer", [&] { glBindBuffer(GL_ARRAY_BUFFER, buffer.Get()); }, "array buffer binding is"},
      {"pack buffer", [&] { glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer.Get()); }, "pixel pack buffer binding is"},
      {"vertex array", [&] { glBindVertexArray(vertexArray.Get()); }, "vertex array binding is"},
      {"own framebuffer", [&] { glBindFramebuffer(GL_FRAMEBUFFER, other.Fbo()); }, "draw framebuffer is"},
      {"read framebuffer only",
       [&] { glBindFramebuffer(GL_READ_FRAMEBUFFER, other.Fbo()); }, "read framebuffer is"},
      {"framebuffer 0", [] { glBindFramebuffer(GL_FRAMEBUFFER, 0); }, "draw framebuffer is 0"},
      {"host framebuffer's draw buffers", [] { glDrawBuffer(GL_NONE); },
       "draw buffers is 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000, expected 0x8CE0 0x0000"},
      {"host framebuffer's read buffer", [] { glReadBuffer(GL_NONE); }, "read buffer is 0x0000, expected 0x8CE0"},
      {"blending", [] { glEnable(GL_BLEND); }, "blending is on, expected off"},
      {"depth test", [] { glEnable(GL_DEPTH_TEST); }, "depth test is on"},
      {"culling", [] { glEnable(GL_CULL_FACE); }, "face culling is on"},
      {"scissor", [] { glEnable(GL_SCISSOR_TEST); }, "scissor test is on"},
      {"colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); }, "colour mask is 1011"},
      {"viewport", [] { glViewport(0, 0, 8, 8); }, "viewport is 0,0 8x8, expected 0,0 32x16"},
      {"GL error", [] { glBindTexture(GL_TEXTURE_2D, 0xFFFFFF); }, "GL error 0x0502 pending"},
  };
  for (const Case& c : cases) {
    RestoreDefaults();
    // Proves the reset worked, so a leftover from the previous case cannot be mistaken for this
    // one.
    ASSERT_EQ(glstate::DescribeDifferences(expected_), "") << "before " << c.what;
    c.dirty();
    std::string differences = glstate::DescribeDifferences(expected_);
    EXPECT_NE(differences.find(c.named), std::string::npos) << c.what << ": " << differences;
  }
  // The last case may leave its error pending, so the context is cleaned once more before the
  // active unit is tested.
  RestoreDefaults();
  // The check itself leaves the active unit where it found it.
  glActiveTexture(GL_TEXTURE2);
  // Only the side effect matters here, so the result is dropped.
  glstate::Differences(expected_);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE2);
  RestoreDefaults();
}

// Every odd state a host may leave is seen by the check, whether it has a
// clean value or only the value before the call (scissor boxes, other
// viewports, the clear colour), and each case's tidy-up is clean again.
TEST_F(GlStateCheck, EveryOddHostCaseIsSeenAndTidiedAway) {
  glstate::OddHost odd;
  // Held in a local so that the renderbuffer outlives the loop that needs it attached.
  ovgl::Renderbuffer depthStencil = glstate::OddHost::AttachDepthStencil(target_.Fbo(), 32, 16);
  RestoreDefaults();
  ASSERT_EQ(glstate::DescribeDifferences(expected_), "");
  // Runs one round past the last case: with n cases, round n leaves and tidies them all together.
  // Name is not asked for that index.
  for (size_t c = 0; c <= glstate::OddHost::Count(); ++c) {
    const bool all = c == glstate::OddHost::Count();
    SCOPED_TRACE(all ? "every case at once" : glstate::OddHost::Name(c));
    const glstate::Readings before = glstate::Read();
    if (all) odd.LeaveAll(); else odd.Leave(c);
    // Leaving odd state must not itself raise a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Compared with the reading from just before, since some cases have no clean value and would
    // not show against expected_.
    EXPECT_NE(glstate::DescribeDifferences(before), "");
    if (all) odd.TidyAll(); else odd.Tidy(c);
    EXPECT_EQ(glstate::DescribeDifferences(expected_), "");
  }
  // Pieces without a clean value are compared with what was read before.
  const glstate::Readings before = glstate::Read();
  glScissor(1, 2, 3, 4);
  // Only index 5 changes; index 0, which glViewport also sets, keeps its 32x16.
  glViewportIndexedf(5, 1.f, 1.f, 2.f, 2.f);
  const std::string differences = glstate::DescribeDifferences(before);
  EXPECT_NE(differences.find("scissor box is 1,2 3x4"), std::string::npos) << differences;
  EXPECT_NE(differences.find("viewport of index 5 is 1,1 2x2"), std::string::npos) << differences;
  // The same context still passes here, because neither the scissor box nor the other viewports
  // have a clean value to differ from.
  EXPECT_EQ(glstate::DescribeDifferences(expected_), "");
}

}  // namespace
