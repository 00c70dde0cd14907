// The programs with the look fixed at compile time draw what the general
// program draws, pixel for pixel: every Style value, no face and three
// faces, at the defaults and at spread parameter sets, with Studio 3D off
// and on (motion reveal stays off, as it does on every frame a specialised
// program draws).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "plugin/core/face_reach.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"

namespace {

constexpr int kWidth = 192, kHeight = 108;

class SpecialisedMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_TRUE(context_) << error;
    ASSERT_TRUE(ovgl::Load());
    ASSERT_EQ(face_.InitGL({0, 0, kWidth, kHeight}), ffglqs::FF_SUCCESS);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
        p[0] = static_cast<uint8_t>(x * 255 / kWidth);
        p[1] = static_cast<uint8_t>(y * 255 / kHeight);
        p[2] = static_cast<uint8_t>((x * y) & 255);
        p[3] = 255;
      }
    input_ = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, input_.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ASSERT_TRUE(target_.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
  }
  void TearDown() override { face_.DeInitGL(); }

  void Set(const std::string& name, float value) {
    for (uint32_t i = 0; i < face_.ParamCount(); ++i)
      if (face_.ParamAt(i)->Name() == name) face_.ParamAt(i)->SetFloat(value);
  }

  // Every number parameter but Style, Studio 3D and motion reveal at a
  // spread fraction of its range.
  void Spread(int set) {
    for (uint32_t i = 0; i < face_.ParamCount(); ++i) {
      ffglqs::Param* p = face_.ParamAt(i);
      const std::string& n = p->Name();
      if (p->IsTextual() || n == "Style" || n == "Studio_3D" || n == "Motion_Mode" || n == "Motion" ||
          n == "Logo_Place")
        continue;
      const float t = std::fmod(0.37f * static_cast<float>(i) + 0.29f * static_cast<float>(set), 1.f);
      p->SetFloat(p->Min() + t * (p->Max() - p->Min()));
    }
  }

  std::vector<uint8_t> Draw(GLuint program, int faces) {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    face_.SendStandardUniforms(program);
    face_.SendParamUniforms(program);
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    glUniform1f(at("fxPixelScale"), 1.f);
    glUniform2f(at("maxUV"), 1.f, 1.f);
    glUniform2f(at("fieldTexel"), 1.f / 48.f, 1.f / 27.f);
    std::vector<float> box(4 * 24, 0.f), info(4 * 24, 0.f), eyes(4 * 24, 0.f), nm(4 * 24, 0.f), label(4 * 24, 0.f);
    std::vector<float> card(2 * 24, 0.f);
    for (int i = 0; i < faces; ++i) {
      const float cx = 0.2f + 0.3f * static_cast<float>(i), cy = 0.5f + 0.1f * static_cast<float>(i % 2);
      const float b[4] = {cx - 0.08f, cy - 0.15f, cx + 0.08f, cy + 0.15f};
      for (int k = 0; k < 4; ++k) box[4 * i + k] = b[k];
      const float f[4] = {1.f - 0.2f * static_cast<float>(i), 11.f + 7.f * static_cast<float>(i), 0.87f, 0.3f};
      for (int k = 0; k < 4; ++k) info[4 * i + k] = f[k];
      const float e[4] = {cx - 0.035f, cy + 0.04f, cx + 0.035f, cy + 0.04f};
      for (int k = 0; k < 4; ++k) eyes[4 * i + k] = e[k];
      const float m[4] = {cx, cy, cx, cy - 0.07f};
      for (int k = 0; k < 4; ++k) nm[4 * i + k] = m[k];
      card[2 * i] = 0.05f * static_cast<float>(i);
      card[2 * i + 1] = -0.03f;
    }
    glUniform4fv(at("faceBox"), 24, box.data());
    glUniform4fv(at("faceInfo"), 24, info.data());
    glUniform4fv(at("faceEyes"), 24, eyes.data());
    glUniform4fv(at("faceNM"), 24, nm.data());
    glUniform4fv(at("labelUV"), 24, label.data());
    glUniform2fv(at("cardOff"), 24, card.data());
    glUniform1i(at("faceCount"), faces);
    // Each face visits only its reach, as the plug-in draws it.
    visagrid::FaceUniformArrays u;
    std::copy(box.begin(), box.end(), u.faceBox.begin());
    std::copy(eyes.begin(), eyes.end(), u.faceEyes.begin());
    std::copy(card.begin(), card.end(), u.cardOff.begin());
    u.faceCount = faces;
    visagrid::ReachSettings reach;
    reach.look = static_cast<int>(face_.GetFloat("Style", 0.f) + 0.5f);
    reach.width = kWidth;
    reach.height = kHeight;
    reach.params = face_.ReachParameters();
    visagrid::ComputeFaceReach(reach, &u);
    glUniform4fv(at("faceReach"), 24, u.faceReach.data());
    glUniform1iv(at("faceColumns"), visagrid::kReachBands, u.faceColumns.data());
    glUniform1iv(at("faceRows"), visagrid::kReachBands, u.faceRows.data());
    glUniform1i(at("faceReachOn"), 1);
    glUniform1f(at("fontLabels"), 0.f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input_.Get());
    face_.Quad().Draw();
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

  std::unique_ptr<hostgl::Context> context_;
  visagrid::Face face_;
  ovgl::Texture input_;
  ovgl::RenderTarget target_;
};

TEST_F(SpecialisedMainTest, EveryLookDrawsAsTheGeneralProgram) {
  // Every look without the screen logo code, then every look with it; then
  // the same for frames with no face tracked; then the first two sets with
  // Studio 3D compiled in.
  ASSERT_EQ(face_.MainVariantCount(), static_cast<size_t>(6 * visagrid::kLookCount));
  for (size_t v = 0; v < face_.MainVariantCount(); ++v) ASSERT_NE(face_.MainVariantProgram(v), 0u) << v;
  for (int set = -1; set < 3; ++set) {
    if (set >= 0) Spread(set);
    for (int look = 0; look < visagrid::kLookCount; ++look) {
      Set("Style", static_cast<float>(look));
      // "With Text" leaves the screen logo code out; "Bottom Left" keeps it.
      const int place = (set + look) % 2 == 0 ? 1 : 4;
      Set("Logo_Place", static_cast<float>(place));
      // The field samplers are left on unit 0, so Studio 3D reliefs and
      // lights by the busy input: every term of it varies across the picture.
      for (float studio3D : {0.f, 0.35f + 0.2f * static_cast<float>(set + 1)}) {
        Set("Studio_3D", studio3D);
        for (int faces : {0, 3}) {
          const size_t variant =
              static_cast<size_t>(visagrid::Face::MainVariantIndex(look, place >= 2, false, studio3D > 0.f));
          const std::vector<uint8_t> general = Draw(face_.GeneralProgram(), faces);
          const std::vector<uint8_t> fixed = Draw(face_.MainVariantProgram(variant), faces);
          if (faces == 0 && studio3D == 0.f) {
            // Knowing there is no face changes no pixel of what the look draws without one.
            const size_t none = static_cast<size_t>(visagrid::Face::MainVariantIndex(look, place >= 2, true));
            EXPECT_TRUE(Draw(face_.MainVariantProgram(none), 0) == fixed) << "Style " << look << ", set " << set;
          }
          // The compiler may order a look's float arithmetic differently once
          // its branch is the only one: a channel may round one 8-bit level
          // apart, on a few pixels only, never more.
          size_t differing = 0;
          int worst = 0;
          for (size_t i = 0; i < general.size(); ++i) {
            const int d = std::abs(static_cast<int>(general[i]) - static_cast<int>(fixed[i]));
            differing += d != 0;
            worst = std::max(worst, d);
          }
          const std::string where = "Style " + std::to_string(look) + ", parameter set " + std::to_string(set) +
                                    ", " + std::to_string(faces) + " faces, Logo_Place " + std::to_string(place) +
                                    ", Studio_3D " + std::to_string(studio3D);
          EXPECT_LE(worst, 1) << where;
          EXPECT_LE(differing, general.size() / 1000) << where;
        }
      }
    }
  }
}

// The effect draws with a specialised program only where it is exact: the
// general one wherever motion reveal draws, one with Studio 3D wherever
// Studio 3D draws, one with the screen logo code wherever the logo has a
// screen placement; with no face in the picture and Studio 3D off, the one
// built for no face tracked (unless told not to).
TEST_F(SpecialisedMainTest, EachFrameDrawsWithTheProgramItsParametersAllow) {
  enum Program { kGeneral, kNoScreenLogo, kScreenLogo, kStudio3DNoScreenLogo, kStudio3DScreenLogo };
  struct Case {
    float studio3D, motionMode, motion, logoPlace;
    Program program;
  } cases[] = {{0.f, 0.f, 1.f, 1.f, kNoScreenLogo},          {0.5f, 0.f, 1.f, 1.f, kStudio3DNoScreenLogo},
               {0.f, 1.f, 1.f, 1.f, kGeneral},               {0.f, 1.f, 0.f, 1.f, kNoScreenLogo},
               {0.f, 0.f, 1.f, 0.f, kNoScreenLogo},          {0.f, 0.f, 1.f, 4.f, kScreenLogo},
               {0.5f, 0.f, 1.f, 6.f, kStudio3DScreenLogo},   {0.5f, 1.f, 1.f, 1.f, kGeneral},
               {0.001f, 0.f, 1.f, 1.f, kNoScreenLogo},       {0.0011f, 0.f, 1.f, 4.f, kStudio3DScreenLogo}};
  const int look = visagrid::kLookMesh;
  Set("Style", static_cast<float>(look));
  for (bool noFacePrograms : {true, false}) {
    for (const Case& c : cases) {
      face_.UseNoFacePrograms(noFacePrograms);
      Set("Studio_3D", c.studio3D);
      Set("Motion_Mode", c.motionMode);
      Set("Motion", c.motion);
      Set("Logo_Place", c.logoPlace);
      ffgl::TextureInfo info{kWidth, kHeight, kWidth, kHeight, input_.Get()};
      ffgl::TextureInfo* list[1] = {&info};
      ffgl::ProcessOpenGLRecord record{1, list, target_.Fbo()};
      glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
      ASSERT_EQ(face_.ProcessOpenGL(&record), ffglqs::FF_SUCCESS);
      ASSERT_TRUE(face_.Tracker().Tracks().empty()) << "the ramps show no face";
      const bool studio3D = c.program == kStudio3DNoScreenLogo || c.program == kStudio3DScreenLogo;
      const bool screenLogo = c.program == kScreenLogo || c.program == kStudio3DScreenLogo;
      const int variant = visagrid::Face::MainVariantIndex(look, screenLogo, noFacePrograms, studio3D);
      const GLuint expected = c.program == kGeneral ? face_.GeneralProgram()
                                                    : face_.MainVariantProgram(static_cast<size_t>(variant));
      EXPECT_EQ(face_.MainProgram(), expected) << c.studio3D << " " << c.motionMode << " " << c.motion << " "
                                               << c.logoPlace << " " << noFacePrograms;
    }
  }
}

}  // namespace
