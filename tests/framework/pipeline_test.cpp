// The render pipeline: field grid and render scale for the sizes that
// matter, the time-step limits, the scaled offscreen main pass and its blit,
// the fixed pre target, hook order, the host's GL state, and the GL
// lifecycle (release, re-initialise, resize).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ffgl/host_log.h"
#include "framework/pipeline_math.h"
#include "framework/target_pool.h"
#include "effect_host.h"
#include "gl_pictures.h"
#include "shared_context.h"
#include "test_effect.h"

namespace {

using fx::Size;
using testsupport::Rgba;

TEST(PipelineMath, FieldGridAndRenderScale) {
  struct Case {
    int w, h, option;
    Size grid;
    double scale;
    Size scaled;
  };
  const Case cases[] = {
      {1920, 1080, 0, {480, 270}, 1.0, {1920, 1080}},
      {7680, 4320, 0, {480, 270}, 0.5, {3840, 2160}},
      {3840, 2160, 0, {480, 270}, 1.0, {3840, 2160}},  // c = 1.0 is not below 0.92
      {4096, 2400, 0, {480, 281}, 0.918559, {3762, 2205}},
      {1000, 10, 0, {480, 16}, 1.0, {1000, 16}},
      {1920, 1080, 1, {480, 270}, 1.0, {1920, 1080}},
      {1920, 1080, 2, {480, 270}, 0.75, {1440, 810}},
      {1920, 1080, 3, {480, 270}, 0.5, {960, 540}},
      {20, 10, 3, {480, 240}, 0.5, {16, 16}},
      {0, 0, 0, {480, 480}, 1.0, {16, 16}},
      // Portrait outputs put the 480 texels on their height: a strip and its
      // transpose get the same grid, turned.
      {1080, 1920, 1, {270, 480}, 1.0, {1080, 1920}},
      {10, 1000, 1, {16, 480}, 1.0, {16, 1000}},
      {48, 1920, 1, {16, 480}, 1.0, {48, 1920}},
      {1, 300, 1, {16, 480}, 1.0, {16, 300}},
      {1, 1, 1, {480, 480}, 1.0, {16, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " option " << c.option);
    EXPECT_EQ(fx::FieldGrid(c.w, c.h), c.grid);
    const double scale = fx::RenderScale(c.option, c.w, c.h);
    EXPECT_NEAR(scale, c.scale, 1e-5);
    EXPECT_EQ(fx::ScaledSize(c.w, c.h, scale), c.scaled);
  }
}

TEST(PipelineMath, TimeStepLimits) {
  struct Case {
    double previous, now, step;
  };
  // A negative previous time means no earlier frame; that, a repeated time and a clock running
  // backwards all give 1/60. Other steps are clamped to 1/240 up to 1/15, so a gap of 2 s counts
  // as 1/15, and 1/30 passes unchanged.
  const Case cases[] = {{-1.0, 5.0, 1.0 / 60},  {2.0, 2.0, 1.0 / 60},  {2.0, 1.0, 1.0 / 60},
                        {1.0, 3.0, 1.0 / 15},   {1.0, 1.001, 1.0 / 240}, {1.0, 1.0 + 1.0 / 30, 1.0 / 30}};
  for (const auto& c : cases) EXPECT_NEAR(fx::TimeStep(c.previous, c.now), c.step, 1e-12) << c.previous << " " << c.now;
}

TEST(PipelineMath, PreTargetSize) {
  struct Case {
    Size fixed, scaled, pre;
  };
  // A fixed size wins whatever the scaled size is. Otherwise the height is capped at 720 with the
  // aspect kept (1000x1440 halves to 500x720), small targets are not enlarged except to a minimum
  // height of 8, and a wide target is also held by its area: sqrt(1036800 / 5600000) = 0.4303
  // takes 8000x700 to 3442x301.
  const Case cases[] = {
      {{40, 24}, {3840, 2160}, {40, 24}}, {{40, 24}, {16, 16}, {40, 24}},
      {{0, 0}, {1920, 1080}, {1280, 720}}, {{0, 0}, {640, 360}, {640, 360}},
      {{0, 0}, {1000, 1440}, {500, 720}},  {{0, 0}, {16, 4}, {16, 8}},
      {{0, 0}, {8000, 700}, {3442, 301}},  // 5.6 M pixels shrunk under 1,036,800
  };
  for (const auto& c : cases) {
    const Size pre = fx::PreTargetSize(c.fixed, c.scaled);
    EXPECT_EQ(pre, c.pre) << c.scaled.width << "x" << c.scaled.height << " gives " << pre.width << "x" << pre.height;
  }
}

// Shows the main pass's resolution and its undisplaced uv, so the output
// tells where and at what size it was drawn.
const char* kResolutionSource =
    "void main()\n{\n  fragColor = vec4(resolution / 255.0, fxUV0.x / maxUV.x, 1.0);\n}\n";

// The pre pass writes each texel's uv; the main pass shows the pre cell
// under each pixel and the pre texel count.
const char* kPreSource =
    "vec4 fxPre(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"
    "void main()\n{\n  fragColor = vec4(preCell(fxUV0 / maxUV).xy, 1.0 / preTexel);\n}\n";

// The motion test counts on this exact 0.5 when it works out the mixed colour.
Rgba Grey(int, int) { return {0.5f, 0.5f, 0.5f, 1.f}; }

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
  static fxtest::EffectConfig Config(const char* source, bool brand = true) {
    fxtest::EffectConfig config;
    config.source = source;
    config.brand = brand;
    return config;
  }
};

TEST_F(Pipeline, RenderScaleDrawsOffscreenAndScalesUpToTheViewport) {
  fxtest::TestEffect effect(Config(kResolutionSource));
  testsupport::EffectHost host(64, 48, Grey);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  struct Case {
    float option;
    Size drawn;
    fx::MainTarget target;
  };
  for (const Case& c : {Case{3, {32, 24}, fx::MainTarget::Scaled}, Case{2, {48, 36}, fx::MainTarget::Scaled},
                        Case{1, {64, 48}, fx::MainTarget::Host}, Case{0, {64, 48}, fx::MainTarget::Host}}) {
    SCOPED_TRACE(c.option);
    ASSERT_TRUE(effect.Set("Render_Scale", c.option));
    ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
    EXPECT_EQ(host.State(), "");
    EXPECT_EQ(effect.LastFrame().scaled, c.drawn);
    EXPECT_EQ(effect.LastFrame().mainTarget, c.target);
    const std::vector<Rgba> out = host.Read().pixels;
    float worstUv = 0.f;
    for (int y = 0; y < host.Height(); ++y)
      for (int x = 0; x < host.Width(); ++x) {
        const Rgba& p = out[static_cast<size_t>(y) * host.Width() + x];
        ASSERT_NEAR(p.r * 255.f, static_cast<float>(c.drawn.width), 0.51f) << x << "," << y;
        ASSERT_NEAR(p.g * 255.f, static_cast<float>(c.drawn.height), 0.51f) << x << "," << y;
        ASSERT_EQ(p.a, 1.f);
        worstUv = std::max(worstUv, std::abs(p.b - (x + 0.5f) / host.Width()));
      }
    // The scaled picture covers the whole viewport, off by at most one of its texels.
    EXPECT_LT(worstUv, 1.f / c.drawn.width + 1.f / 255.f);
  }
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

TEST_F(Pipeline, PreTargetStaysFixedAtEveryOutputSize) {
  fxtest::EffectConfig config = Config(kPreSource, false);
  config.pre = true;
  fxtest::TestEffect effect(config);
  ASSERT_FALSE(effect.PreText().empty());
  testsupport::EffectHost host(32, 32, Grey, 0, 0, ovgl::TargetFormat::RGBA32F);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  for (const Size size : {Size{64, 36}, Size{30, 90}, Size{200, 20}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    host.SetOutputSize(size.width, size.height);
    ASSERT_EQ(effect.Resize(host.Viewport()), ffglqs::FF_SUCCESS);
    ASSERT_TRUE(effect.Set("Render_Scale", size.width == 200 ? 3.f : 0.f));
    ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
    EXPECT_EQ(host.State(), "");
    EXPECT_EQ(effect.LastFrame().pre, (Size{40, 24}));
    const testsupport::Picture pre = testsupport::ReadTexture(effect.PreTexture());
    EXPECT_EQ(pre.width, 40);
    EXPECT_EQ(pre.height, 24);
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, effect.PreTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(format, GL_RGBA32F);
    if (size.width == 200) continue;  // 50%: the blit went through an 8-bit target
    const std::vector<Rgba> out = host.Read().pixels;
    for (int y = 0; y < size.height; y += 7)
      for (int x = 0; x < size.width; x += 5) {
        const Rgba& p = out[static_cast<size_t>(y) * size.width + x];
        const float u = (x + 0.5f) / size.width, v = (y + 0.5f) / size.height;
        // The centre of the pre cell under the pixel (either one on a cell border).
        ASSERT_NEAR(p.r * 40 - 0.5f, std::round(p.r * 40 - 0.5f), 1e-3) << x << "," << y;
        ASSERT_NEAR(p.g * 24 - 0.5f, std::round(p.g * 24 - 0.5f), 1e-3) << x << "," << y;
        ASSERT_LE(std::abs(p.r - u), 0.5f / 40 + 1e-4f) << x << "," << y;
        ASSERT_LE(std::abs(p.g - v), 0.5f / 24 + 1e-4f) << x << "," << y;
        ASSERT_EQ(p.b, 40.f);
        ASSERT_EQ(p.a, 24.f);
      }
  }
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

TEST_F(Pipeline, HooksInOrderAndTheHostStateComesBack) {
  fxtest::TestEffect branded(Config(kResolutionSource));
  fxtest::TestEffect plain(Config(kResolutionSource, false));
  testsupport::EffectHost host(40, 30, Grey, 64, 32);
  ASSERT_EQ(host.Init(branded), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Init(plain), ffglqs::FF_SUCCESS);
  EXPECT_EQ(host.State(), "");

  // The host's own bindings on units the passes use, and another active unit.
  ovgl::Texture hostTexture = ovgl::MakeTexture();
  auto bindHostTextures = [&] {
    for (int unit : {1, 4, 15}) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
      glBindTexture(GL_TEXTURE_2D, hostTexture.Get());
    }
    glActiveTexture(GL_TEXTURE3);
  };
  auto expectHostTextures = [&] {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    for (int unit : {1, 4, 15}) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
      GLint bound = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      EXPECT_EQ(static_cast<GLuint>(bound), hostTexture.Get()) << "unit " << unit;
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
  };
  for (float scale : {1.f, 3.f}) {
    for (float scope : {0.f, 1.f}) {  // Person scope adds the stabilise pass
      SCOPED_TRACE(testing::Message() << "scale " << scale << " scope " << scope);
      for (fxtest::TestEffect* effect : {&branded, &plain}) {
        effect->Set("Render_Scale", scale);
        effect->Set("Scope", scope);
        effect->hooks.clear();
        host.Bind();
        bindHostTextures();
        ASSERT_EQ(host.Frame(*effect, 0.0), ffglqs::FF_SUCCESS);
        expectHostTextures();
        EXPECT_EQ(host.State(), "");
        EXPECT_EQ(effect->LastFrame().stabilised, scope > 0.5f);
      }
      EXPECT_EQ(branded.hooks, (std::vector<std::string>{"AfterFields", "SetBrandUniforms", "SetEffectUniforms",
                                                         "AfterEffectDraw", "AfterBrandDraw"}));
      EXPECT_EQ(plain.hooks, (std::vector<std::string>{"AfterFields", "SetEffectUniforms", "AfterEffectDraw"}));
    }
  }
  // Both instances drew 50% at one size: one shared offscreen target.
  EXPECT_EQ(fx::PoolRecordCount(), 1);
  EXPECT_EQ(branded.DeInitGL(), ffglqs::FF_SUCCESS);
  EXPECT_EQ(fx::PoolRecordCount(), 1);
  EXPECT_EQ(plain.DeInitGL(), ffglqs::FF_SUCCESS);
  EXPECT_EQ(fx::PoolRecordCount(), 0);
  EXPECT_EQ(host.State(), "");
}

TEST_F(Pipeline, ReleaseThenNewFrameRecreatesAndSizesFollowTheViewport) {
  fxtest::TestEffect effect(Config(kResolutionSource));
  testsupport::EffectHost host(48, 24, Grey);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  effect.Set("Render_Scale", 3.f);
  ASSERT_EQ(host.Frame(effect, 10.0), ffglqs::FF_SUCCESS);
  EXPECT_DOUBLE_EQ(effect.LastFrame().timeStep, 1.0 / 60);  // first frame
  ASSERT_EQ(host.Frame(effect, 10.02), ffglqs::FF_SUCCESS);
  EXPECT_NEAR(effect.LastFrame().timeStep, 0.02, 1e-9);
  ASSERT_EQ(host.Frame(effect, 12.0), ffglqs::FF_SUCCESS);
  EXPECT_DOUBLE_EQ(effect.LastFrame().timeStep, 1.0 / 15);  // after a pause
  EXPECT_EQ(effect.LastFrame().grid, (Size{480, 240}));
  EXPECT_EQ(testsupport::ReadTexture(effect.MaskFieldTexture()).height, 240);

  // A new aspect re-creates the field targets and restarts the time step.
  host.SetOutputSize(48, 48);
  ASSERT_EQ(effect.Resize(host.Viewport()), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Frame(effect, 12.02), ffglqs::FF_SUCCESS);
  EXPECT_EQ(effect.LastFrame().grid, (Size{480, 480}));
  EXPECT_DOUBLE_EQ(effect.LastFrame().timeStep, 1.0 / 60);
  EXPECT_EQ(testsupport::ReadTexture(effect.MaskFieldTexture()).height, 480);

  ASSERT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
  EXPECT_EQ(effect.MaskFieldTexture(), 0u);
  EXPECT_EQ(effect.LastFrame().grid, Size{});
  EXPECT_EQ(fx::PoolRecordCount(), 0);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Frame(effect, 12.04), ffglqs::FF_SUCCESS);
  EXPECT_EQ(host.State(), "");
  EXPECT_DOUBLE_EQ(effect.LastFrame().timeStep, 1.0 / 60);
  EXPECT_EQ(effect.LastFrame().mainTarget, fx::MainTarget::Scaled);
  EXPECT_NE(effect.MaskFieldTexture(), 0u);
  EXPECT_EQ(fx::PoolRecordCount(), 1);
  EXPECT_NEAR(host.At(10, 10).r * 255.f, 24.f, 0.51f);
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

TEST_F(Pipeline, FramesThatCannotRunFailWithoutDrawing) {
  fxtest::TestEffect effect(Config(kResolutionSource));
  testsupport::EffectHost host(16, 16, Grey);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  host.Bind();
  ffgl::ProcessOpenGLRecord noInput{0, nullptr, 0};
  EXPECT_EQ(effect.ProcessOpenGL(&noInput), ffglqs::FF_FAIL);
  EXPECT_EQ(host.At(5, 5).a, 0.f);
  EXPECT_EQ(host.State(), "");
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

// The tallest, narrowest plug-in viewport GL allows keeps the grid at 480
// texels along its height, so its frames are drawn.
TEST_F(Pipeline, TallestNarrowestViewportIsDrawn) {
  fxtest::TestEffect effect(Config(kResolutionSource));
  testsupport::EffectHost host(16, 16, Grey);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_EQ(effect.Resize({0, 0, 1, static_cast<uint32_t>(maxSize)}), ffglqs::FF_SUCCESS);
  EXPECT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
  EXPECT_EQ(effect.LastFrame().grid, (Size{16, 480}));
  EXPECT_GT(host.At(5, 5).a, 0.f);
  EXPECT_EQ(host.State(), "");
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

TEST_F(Pipeline, BarClockCountsWrappedPhases) {
  fxtest::TestEffect effect(Config(kResolutionSource));
  testsupport::EffectHost host(16, 16, Grey);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  // A wrap is a drop of more than half a bar; a small step back is not.
  const float phases[] = {0.2f, 0.7f, 0.1f, 0.4f, 0.05f, 0.9f, 0.3f};
  const float clocks[] = {0.2f, 0.7f, 1.1f, 1.4f, 1.05f, 1.9f, 2.3f};
  for (int i = 0; i < 7; ++i) {
    effect.SetBeatInfo(120.f, phases[i]);
    ASSERT_EQ(host.Frame(effect, i / 60.0), ffglqs::FF_SUCCESS);
    EXPECT_FLOAT_EQ(effect.LastFrame().beatClock, clocks[i]) << i;
  }
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

// The host log callback is a plain function pointer that cannot capture, so the lines are gathered
// in a global that the test clears first.
std::vector<std::string> logLines;
void CollectLog(char* text) { logLines.emplace_back(text); }

TEST_F(Pipeline, PreProgramThatDoesNotCompileFailsInitialisation) {
  // Pre enabled but no fxPre: the main text compiles, the pre text cannot.
  fxtest::EffectConfig config = Config(kResolutionSource, false);
  config.pre = true;
  fxtest::TestEffect effect(config);
  testsupport::EffectHost host(16, 16, Grey);
  logLines.clear();
  ffglqs::SetHostLogCallback(CollectLog);
  EXPECT_EQ(host.Init(effect), ffglqs::FF_FAIL);
  ffglqs::SetHostLogCallback(nullptr);
  EXPECT_FALSE(effect.GLInitialised());
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_EQ(logLines[0].rfind("Fragment Shader error: ", 0), 0u) << logLines[0];
  EXPECT_NE(logLines[0].find("fxPre"), std::string::npos) << logLines[0];
  EXPECT_EQ(host.State(), "");
}

TEST_F(Pipeline, MotionRevealWithNothingMovingShowsTheInput) {
  // The motion, reveal and physics targets exist and hold "no motion" until
  // their passes run: with Motion 1 only the untouched input shows.
  fxtest::TestEffect effect(Config(kResolutionSource));
  testsupport::EffectHost host(32, 16, Grey);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  ASSERT_TRUE(effect.Set("Motion_Mode", 1.f));
  for (float motion : {1.f, 0.5f}) {
    ASSERT_TRUE(effect.Set("Motion", motion));
    ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
    EXPECT_TRUE(effect.LastFrame().stabilised);
    EXPECT_EQ(host.State(), "");
    const Rgba p = host.At(8, 8);
    const float effectRed = 32.f / 255.f;
    EXPECT_NEAR(p.r, 0.5f * motion + effectRed * (1.f - motion), 1.5f / 255.f) << motion;
    EXPECT_NEAR(p.a, 1.f, 1e-6) << motion;
  }
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

}  // namespace

// The pre pass rests on frames whose main pass does not read its table and
// runs again before the main pass of the first frame that does: that frame
// equals the same frame of an effect that never rested.
TEST_F(Pipeline, PrePassRestsUntilItsTableIsReadAgain) {
  fxtest::EffectConfig config = Config(
      "vec4 fxPre(vec2 uv) { return vec4(fract(0.37 * time), uv, 1.0); }\n"
      "void main()\n{\n  fragColor = vec4(preCell(fxUV0 / maxUV).xyz, 1.0);\n}\n",
      false);
  config.pre = true;
  fxtest::TestEffect resting(config), running(config);
  testsupport::EffectHost host(32, 32, Grey, 0, 0, ovgl::TargetFormat::RGBA32F);
  ASSERT_EQ(host.Init(resting), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Init(running), ffglqs::FF_SUCCESS);
  auto table = [](const fxtest::TestEffect& effect) {
    return testsupport::ReadTexture(effect.PreTexture()).pixels[0].r;
  };
  ASSERT_EQ(host.Frame(resting, 1.0), ffglqs::FF_SUCCESS);
  const float first = table(resting);
  resting.preRead = false;
  ASSERT_EQ(host.Frame(resting, 2.0), ffglqs::FF_SUCCESS);
  EXPECT_EQ(table(resting), first);  // rested: still the first frame's table
  resting.preRead = true;
  for (double t : {1.0, 2.0, 3.0}) ASSERT_EQ(host.Frame(running, t), ffglqs::FF_SUCCESS);
  const std::vector<Rgba> expected = host.Read().pixels;
  ASSERT_EQ(host.Frame(resting, 3.0), ffglqs::FF_SUCCESS);
  const std::vector<Rgba> out = host.Read().pixels;
  EXPECT_NE(table(resting), first);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i].r, expected[i].r) << i;
    ASSERT_EQ(out[i].g, expected[i].g) << i;
    ASSERT_EQ(out[i].b, expected[i].b) << i;
  }
  EXPECT_EQ(resting.DeInitGL(), ffglqs::FF_SUCCESS);
  EXPECT_EQ(running.DeInitGL(), ffglqs::FF_SUCCESS);
}
