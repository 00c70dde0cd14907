// What the tests that watch two Face instances through the same show share:
// the GL context, the astronaut as a host hands her over, a face-free
// picture (colour ramps, half of it translucent), and one frame of an
// instance read back. The detector runs in synchronous mode, so both
// instances see the same faces in the same frames.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"
#include "gl_pictures.h"

namespace testsupport {

class TwoFaceShow : public ::testing::Test {
 protected:
  static constexpr int kWidth = 256, kHeight = 144;

  void SetUp() override {
    platform::SetEnv("FX_FACE_SYNC", "1");  // read once per process, before the first Face
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    int width = 0, height = 0;
    astronaut_ = PhotoTexture8(std::string(OV_TEST_DATA) + "/astronaut.png", &width, &height);
    ASSERT_TRUE(astronaut_) << "astronaut.png";
    astronautInfo_ = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height), astronaut_.Get()};
    std::vector<uint8_t> ramp(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &ramp[(static_cast<size_t>(y) * kWidth + x) * 4];
        p[3] = x < kWidth / 2 ? 255 : 140;
        p[0] = static_cast<uint8_t>(x * p[3] / kWidth);
        p[1] = static_cast<uint8_t>(y * p[3] / kHeight);
        p[2] = static_cast<uint8_t>(((x * y) & 255) * p[3] / 255);
      }
    ramp_ = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, ramp_.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    rampInfo_ = {kWidth, kHeight, kWidth, kHeight, ramp_.Get()};
    ASSERT_TRUE(output_.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
  }

  static void Set(visagrid::Face* face, const std::string& name, float value) {
    for (uint32_t i = 0; i < face->ParamCount(); ++i)
      if (face->ParamAt(i)->Name() == name) face->ParamAt(i)->SetFloat(value);
  }

  // The instance's frame of input at time, over a cleared output.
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

}  // namespace testsupport
