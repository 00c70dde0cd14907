// A main-program variant whose link fails is never drawn with, linked in
// the background or before InitGL returns: the general program goes on
// drawing, and the failure reaches the host log once. A variant that links
// takes over, with the uniforms of the frame it first draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ffgl/host_log.h"
#include "ffgl/quickstart.h"
#include "gl/objects.h"
#include "tools/glcontext/gl_context.h"

namespace {

std::vector<std::string> logged;
void Log(char* text) { logged.emplace_back(text); }

// The general program scales the input by Gain; variant 0 does the same
// another way, variant 1 declares a function it never defines.
class Variants : public ffglqs::Effect {
 public:
  Variants() {
    AddRangeParam("Gain", 0.f, 1.f, 0.5f);
    SetFragmentShader("void main() { fragColor = texture(inputTexture, i_uv) * Gain; }\n");
    AddMainVariant("void main() { fragColor = Gain * texture(inputTexture, i_uv); }\n");
    AddMainVariant("vec4 missing(vec4 c);\nvoid main() { fragColor = missing(texture(inputTexture, i_uv)); }\n");
  }
  int chosen = -1;

 protected:
  int ChooseMainVariant() const override { return chosen; }
};

TEST(VariantLink, FailedVariantLeavesTheGeneralProgramDrawing) {
  std::string error;
  auto context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  ffglqs::SetHostLogCallback(&Log);
  constexpr int kSize = 8;
  const std::vector<uint8_t> white(kSize * kSize * 4, 255);
  ovgl::Texture input = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, input.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  ovgl::RenderTarget output;
  ASSERT_TRUE(output.Create(kSize, kSize, ovgl::TargetFormat::RGBA8));
  ffgl::TextureInfo info{kSize, kSize, kSize, kSize, input.Get()};
  ffgl::TextureInfo* list[1] = {&info};
  ffgl::ProcessOpenGLRecord record{1, list, output.Fbo()};

  struct Case {
    bool background;
    int variant;
    bool drawsVariant;
  } cases[] = {{true, 1, false}, {false, 1, false}, {true, 0, true}, {false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.background ? "background" : "synchronous") + ", variant " +
                 std::to_string(c.variant));
    logged.clear();
    Variants effect;
    effect.LinkVariantsInBackground(c.background);
    ASSERT_EQ(effect.InitGL({0, 0, kSize, kSize}), ffgl::kSuccess);
    effect.chosen = c.variant;
    GLuint drawn = 0;
    for (int frame = 0; frame < 40; ++frame) {
      // Gain changes every frame: a program must get it before it draws.
      const float gain = 0.2f + 0.02f * static_cast<float>(frame);
      effect.ParamAt(0)->SetFloat(gain);
      glBindFramebuffer(GL_FRAMEBUFFER, output.Fbo());
      glViewport(0, 0, kSize, kSize);
      ASSERT_EQ(effect.ProcessOpenGL(&record), ffgl::kSuccess);
      uint8_t pixel[4] = {0, 0, 0, 0};
      glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      EXPECT_NEAR(pixel[0], gain * 255.f, 1.f) << "frame " << frame;
      drawn = effect.MainProgram();
      if (c.drawsVariant && drawn != effect.GeneralProgram()) break;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(drawn != effect.GeneralProgram(), c.drawsVariant);
    size_t errors = 0;
    for (const std::string& line : logged) errors += line.find("Shader error") != std::string::npos;
    // A synchronous InitGL links (and reports) the failing variant whatever
    // is chosen; in the background only a chosen variant is ever looked at.
    EXPECT_EQ(errors, c.background && c.drawsVariant ? 0u : 1u);
    EXPECT_EQ(effect.MainVariantProgram(1), 0u);
    effect.DeInitGL();
  }
  ffglqs::SetHostLogCallback(nullptr);
}

}  // namespace
