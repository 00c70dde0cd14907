// The programs built for frames with no face tracked draw exactly what the
// programs with the face loops draw. Two Face instances, one of them kept to
// the face-loop programs, watch the same show with the real detector in
// synchronous mode: a picture without a face, the astronaut arriving (the
// frame that finds her must already draw her), and the face-free picture
// again until her track has faded and gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"
#include "gl_pictures.h"

namespace {

constexpr int kWidth = 256, kHeight = 144;

ovgl::Texture Upload(int width, int height, const std::vector<uint8_t>& bottomFirst) {
  ovgl::Texture texture = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

class NoFacePrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetEnv("FX_FACE_SYNC", "1");  // read once per process, before the first Face
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    int width = 0, height = 0;
    astronaut_ = testsupport::PhotoTexture8(std::string(OV_TEST_DATA) + "/astronaut.png", &width, &height);
    ASSERT_TRUE(astronaut_) << "astronaut.png";
    astronautInfo_ = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height), astronaut_.Get()};
    // No face: colour ramps, half of it translucent.
    std::vector<uint8_t> ramp(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &ramp[(static_cast<size_t>(y) * kWidth + x) * 4];
        p[3] = x < kWidth / 2 ? 255 : 140;
        p[0] = static_cast<uint8_t>(x * p[3] / kWidth);
        p[1] = static_cast<uint8_t>(y * p[3] / kHeight);
        p[2] = static_cast<uint8_t>(((x * y) & 255) * p[3] / 255);
      }
    ramp_ = Upload(kWidth, kHeight, ramp);
    rampInfo_ = {kWidth, kHeight, kWidth, kHeight, ramp_.Get()};
    ASSERT_TRUE(output_.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
  }

  std::vector<uint8_t> Frame(visagrid::Face* face, ffgl::TextureInfo* input, double time) {
    glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ffgl::TextureInfo* list[1] = {input};
    ffgl::ProcessOpenGLRecord record{1, list, output_.Fbo()};
    face->SetHostTime(time);
    EXPECT_EQ(face->ProcessOpenGL(&record), ffgl::kSuccess);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
  }

  std::unique_ptr<hostgl::Context> context_;
  ovgl::Texture astronaut_, ramp_;
  ffgl::TextureInfo astronautInfo_{}, rampInfo_{};
  ovgl::RenderTarget output_;
};

TEST_F(NoFacePrograms, DrawWhatTheFaceLoopProgramsDraw) {
  // The default look, a look that draws without faces too, and one with a
  // screen logo placement.
  struct Case {
    int look;
    float logoPlace;
  } cases[] = {{visagrid::kDefaultLook, 1.f}, {visagrid::kLookMeasure, 1.f}, {visagrid::kLookSurveillance, 4.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Style " + std::to_string(c.look));
    visagrid::Face reference, face;
    reference.UseNoFacePrograms(false);
    for (visagrid::Face* f : {&reference, &face}) {
      for (uint32_t i = 0; i < f->ParamCount(); ++i) {
        if (f->ParamAt(i)->Name() == "Style") f->ParamAt(i)->SetFloat(static_cast<float>(c.look));
        if (f->ParamAt(i)->Name() == "Logo_Place") f->ParamAt(i)->SetFloat(c.logoPlace);
      }
      ASSERT_EQ(f->InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    }
    const int noFaceVariant = visagrid::Face::MainVariantIndex(c.look, c.logoPlace >= 2.f, true);
    const GLuint noFace = face.MainVariantProgram(static_cast<size_t>(noFaceVariant));
    ASSERT_NE(noFace, 0u);
    int noFaceFrames = 0, faceFrames = 0, differing = 0;
    bool found = false, gone = false;
    double time = 0.0;
    for (int frame = 0; frame < 240 && !gone; ++frame) {
      // Three face-free frames, twelve of the astronaut, then face-free again.
      ffgl::TextureInfo* input = frame >= 3 && frame < 15 ? &astronautInfo_ : &rampInfo_;
      time += 1.0 / 30.0;
      const std::vector<uint8_t> expected = Frame(&reference, input, time);
      const std::vector<uint8_t> out = Frame(&face, input, time);
      for (size_t i = 0; i < out.size(); ++i) differing += out[i] != expected[i];
      const bool tracked = !face.Tracker().Tracks().empty();
      EXPECT_EQ(tracked, !reference.Tracker().Tracks().empty());
      if (frame == 3) {
        EXPECT_TRUE(tracked) << "the synchronous frame finds her";
      }
      found = found || tracked;
      gone = found && !tracked;
      (face.MainProgram() == noFace ? noFaceFrames : faceFrames) += 1;
      EXPECT_EQ(face.MainProgram() == noFace, !tracked) << "frame " << frame;
      EXPECT_NE(reference.MainProgram(), noFace);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(gone) << "the track fades and goes";
    EXPECT_GE(noFaceFrames, 4);
    EXPECT_GE(faceFrames, 12);
    reference.DeInitGL();
    face.DeInitGL();
  }
}

}  // namespace
