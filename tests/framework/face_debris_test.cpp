// The Face plug-in's "Auto" material: the framework resolves it to the row
// Face passes (Light, row 6) and draws through the debris path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"

namespace {

// Plays the host by hand for a single frame: InitGL, SetHostTime, ProcessOpenGL, then DeInitGL.
// LastFrame is read before DeInitGL, while it still describes that frame.
TEST(FaceDebris, AutoMaterialIsLight) {
  std::string error;
  // Declared first, so it is destroyed last, after the texture, the target and the plug-in that
  // use it.
  auto context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  constexpr int kSize = 32;
  // 128 fills all four channels, so the picture is half transparent as well as grey: 32 * 32 * 4 =
  // 4096 bytes.
  std::vector<uint8_t> grey(static_cast<size_t>(kSize) * kSize * 4, 128);
  ovgl::Texture input = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, input.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  ovgl::RenderTarget output;
  ASSERT_TRUE(output.Create(kSize, kSize, ovgl::TargetFormat::RGBA8));

  auto face = std::make_unique<visagrid::Face>();
  EXPECT_EQ(face->AutoMaterial(), 6);
  for (uint32_t i = 0; i < face->ParamCount(); ++i) {
    const std::string name = face->ParamAt(i)->Name();
    if (name == "Material") face->ParamAt(i)->SetFloat(1.f);  // "Auto"
    if (name == "Debris") face->ParamAt(i)->SetFloat(0.5f);
    if (name == "Scope") face->ParamAt(i)->SetFloat(1.f);  // "Person": pieces can break off
  }
  glBindFramebuffer(GL_FRAMEBUFFER, output.Fbo());
  glViewport(0, 0, kSize, kSize);
  ASSERT_EQ(face->InitGL({0, 0, kSize, kSize}), ffgl::kSuccess);
  // Picture size first, then allocated size. They are equal here, so the picture fills its
  // texture. The record below only points at this and at the list, so both must outlive the
  // ProcessOpenGL call.
  ffgl::TextureInfo info{kSize, kSize, kSize, kSize, input.Get()};
  ffgl::TextureInfo* list[1] = {&info};
  ffgl::ProcessOpenGLRecord record{1, list, output.Fbo()};
  face->SetHostTime(1.0 / 60.0);
  ASSERT_EQ(face->ProcessOpenGL(&record), ffgl::kSuccess);
  EXPECT_EQ(face->LastFrame().debrisRow, 6);
  EXPECT_EQ(face->LastFrame().mainTarget, fx::MainTarget::Debris);
  EXPECT_EQ(face->DeInitGL(), ffgl::kSuccess);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
