// The shipped module through plugMain, as a host sees it: its effect is
// built on the framework, so it offers the framework parameters with their
// display names and draws a 50% frame offscreen and scaled up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "gl/objects.h"
#include "plugin_module.h"
#include "tools/glcontext/gl_context.h"

namespace {

using testsupport::PluginModule;

// Goes through the host's sequence of calls: initialise the module, query parameters without an
// instance, create one, set a parameter, draw, then release in reverse. ASSERT guards the steps
// that later ones depend on, while EXPECT lets the remaining checks run.
TEST(ShippedModule, OffersTheFrameworkParametersAndRendersThroughThePipeline) {
  std::string error;
  // Declared before the module, texture and target, so it is destroyed after them and their GL
  // objects are freed while the context still exists.
  std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  ASSERT_TRUE(ovgl::Load());
  PluginModule module(OV_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  ASSERT_EQ(module.CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
  // The order is part of the check: position i must be parameter index i, which is how hosts
  // address parameters.
  const std::vector<std::string> names = {"Motion_Mode", "Motion",    "Motion_Sens", "Motion_Decay", "Studio_3D",
                                          "Debris",      "Collide",   "Ground",      "Material",     "Edge_Smooth",
                                          "Inertia",     "Scope",     "Mask_Source", "Luma_Key",     "Render_Scale"};
  ASSERT_EQ(module.CallUInt(ffgl::GET_NUM_PARAMETERS), names.size());
  for (uint32_t i = 0; i < names.size(); ++i) {
    EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_NAME, PluginModule::Int(i)).PointerValue),
                 names[i].c_str());
    char display[32] = {};
    // Offering 31 of the 32 zeroed bytes keeps a terminator even if the name fills the space.
    ffgl::GetStringRecord record{i, display, sizeof display - 1};
    EXPECT_EQ(module.CallPtr(ffgl::GET_PARAM_DISPLAY_NAME, &record), ffgl::kSuccess);
    std::string expected = names[i];
    for (char& c : expected) c = c == '_' ? ' ' : c;
    EXPECT_EQ(std::string(display), expected);
  }

  // A 40 x 20 layer at 50%: the picture comes back scaled up, close to the input.
  const int w = 40, h = 20;
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &picture[(static_cast<size_t>(y) * w + x) * 4];
      // The largest values are 39 * 6 = 234 and 19 * 12 = 228, so neither gradient wraps in a
      // byte.
      p[0] = static_cast<uint8_t>(x * 6);
      p[1] = static_cast<uint8_t>(y * 12);
      p[2] = 40;
      p[3] = 255;
    }
  ovgl::Texture input = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, input.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  ovgl::RenderTarget output;
  ASSERT_TRUE(output.Create(w, h, ovgl::TargetFormat::RGBA8));
  glBindFramebuffer(GL_FRAMEBUFFER, output.Fbo());
  glViewport(0, 0, w, h);
  const ffgl::Viewport viewport{0, 0, w, h};
  void* instance = module.Call(ffgl::INSTANTIATE_GL, PluginModule::Ptr(&viewport)).PointerValue;
  // A failure code arrives in the same result value as the pointer, so it is compared as a
  // pointer.
  ASSERT_NE(instance, reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail)));
  // Index 14 is Render_Scale, the last name above, and its value 3 selects 50%. The float travels
  // as its bit pattern in an integer field.
  ffgl::SetParameterRecord half{14, PluginModule::Int(ffgl::FloatBits(3.f))};
  EXPECT_EQ(module.CallPtr(ffgl::SET_PARAMETER, &half, instance), ffgl::kSuccess);
  ffgl::TextureInfo info{w, h, w, h, input.Get()};
  ffgl::TextureInfo* list[1] = {&info};
  ffgl::ProcessOpenGLRecord record{1, list, output.Fbo()};
  EXPECT_EQ(module.CallPtr(ffgl::PROCESS_OPENGL, &record, instance), ffgl::kSuccess);
  std::vector<uint8_t> out(picture.size());
  // Reads whichever framebuffer is bound, so the draw call must leave the host's one bound. Rows
  // run in upload order, so no flip is needed.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  int worst = 0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - picture[i]));
  // An exact copy would give 0, so this catches a pass-through that ignores the scale.
  EXPECT_GT(worst, 0) << "drawn at half size, not copied";
  // A half-size texel covers two input pixels, across which red changes by 2 * 6 = 12.
  EXPECT_LE(worst, 14) << "one half-size texel of the gradient at most";
  EXPECT_EQ(module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, instance), ffgl::kSuccess);
  EXPECT_EQ(module.CallUInt(ffgl::DEINITIALISE), ffgl::kSuccess);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
