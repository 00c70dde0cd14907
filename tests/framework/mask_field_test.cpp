// The mask field: luma key thresholds, alpha key, full frame, temporal
// smoothing by Edge_Smooth, and the stabilise pass for keyed input, read
// back from the field texture and compared with the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effect_host.h"
#include "gl_pictures.h"
#include "shared_context.h"
#include "test_effect.h"

namespace {

using testsupport::Rgba;

class MaskField : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
  // The field texel at a field column, on the middle row.
  static Rgba FieldAt(const fxtest::TestEffect& effect, int column) {
    const testsupport::Picture texels = testsupport::ReadTexture(effect.MaskFieldTexture());
    return texels.At(column, texels.height / 2);
  }
};

float Grey(int level) { return level / 255.f; }

float SmoothStep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// Four bands of 16 pixels; the field grid of a 64-pixel-wide output has 120
// columns per band, centred on 60, 180, 300 and 420.
Rgba Bands(int x, int) {
  switch (x / 16) {
    case 0: return {Grey(20), Grey(20), Grey(20), 1.f};  // luma 0.078
    case 1: return {Grey(41), Grey(41), Grey(41), 1.f};  // luma 0.161
    case 2: return {0.9f, 0.9f, 0.9f, 0.f};              // bright but fully transparent
    default: return {Grey(31), Grey(31), Grey(31), 1.f};  // luma 0.122
  }
}
Rgba AlphaBands(int x, int) {
  const float alpha[] = {Grey(77), 1.f, 0.f, Grey(128)};
  const float a = alpha[x / 16];
  return {0.5f * a, 0.5f * a, 0.5f * a, a};
}

TEST_F(MaskField, LumaKeyAlphaKeyAndFullFrame) {
  fxtest::TestEffect effect(fxtest::EffectConfig{});
  testsupport::EffectHost host(64, 16, Bands);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  struct Case {
    const char* name;
    float scope, source, edgeSmooth;
    bool alphaPicture;
    float expected[4];
  };
  const float keyed = SmoothStep(0.08f, 0.16f, Grey(31));
  const Case cases[] = {
      {"luma key", 1, 1, 0.f, false, {0.f, 1.f, 0.f, keyed}},
      {"alpha", 1, 0, 0.f, true, {Grey(77), 1.f, 0.f, Grey(128)}},
      {"alpha, stabilised", 1, 0, 0.8f, true, {Grey(77), 1.f, 0.f, Grey(128)}},
      {"full frame ignores the source", 0, 1, 0.8f, false, {1.f, 1.f, 1.f, 1.f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.SetPicture(c.alphaPicture ? AlphaBands : Bands);
    effect.Set("Scope", c.scope);
    effect.Set("Mask_Source", c.source);
    effect.Set("Edge_Smooth", c.edgeSmooth);
    ASSERT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);  // restart the warm-up: take the field as it is
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
    EXPECT_EQ(effect.LastFrame().stabilised, c.scope > 0.5f && c.edgeSmooth > 0.001f);
    EXPECT_EQ(effect.LastFrame().grid, (fx::Size{480, 120}));
    for (int band = 0; band < 4; ++band) {
      const Rgba f = FieldAt(effect, 60 + 120 * band);
      EXPECT_NEAR(f.r, c.expected[band], 2e-3) << "band " << band;
      EXPECT_NEAR(f.g, c.expected[band], 2e-3) << "small blur, band " << band;
      EXPECT_NEAR(f.b, c.expected[band], 2e-2) << "large blur, band " << band;
      const Rgba in = (c.alphaPicture ? AlphaBands : Bands)(band * 16 + 8, 0);
      const float luma = in.a > 0.f ? in.r / in.a : 0.f;
      EXPECT_NEAR(f.a, luma * in.a, 2e-3) << "luma times alpha, band " << band;
    }
    if (c.scope < 0.5f) {
      EXPECT_NEAR(FieldAt(effect, 0).b, 1.f, 1e-3) << "clamped edges stay 1";
    }
  }
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

// The field smoothing of one channel over frames at 60 fps, as the formula
// gives it: the first two frames after creation take the new value.
std::vector<float> ExpectedSmoothing(const std::vector<float>& input, float edgeSmooth) {
  const float amin = edgeSmooth > 0.001f ? 1.f - 0.9f * edgeSmooth : 1.f;
  std::vector<float> out;
  float previous = 0.f;
  for (size_t i = 0; i < input.size(); ++i) {
    float value = input[i];
    if (i >= 2) {
      const float a = std::clamp(amin + SmoothStep(0.06f, 0.35f, std::abs(value - previous)), 0.f, 1.f);
      value = previous + (value - previous) * a;
    }
    out.push_back(value);
    previous = value;
  }
  return out;
}

TEST_F(MaskField, TemporalSmoothingFollowsEdgeSmooth) {
  fxtest::TestEffect effect(fxtest::EffectConfig{});  // full frame: no stabilise, the luma channel shows the smoothing
  int level = 51;
  testsupport::EffectHost host(32, 16, [&](int, int) { return Rgba{Grey(level), Grey(level), Grey(level), 1.f}; });
  struct Case {
    float edgeSmooth;
    int from, to;
  };
  for (const Case& c : {Case{0.8f, 51, 77}, Case{0.4f, 51, 77}, Case{0.f, 51, 77}, Case{0.8f, 26, 153}}) {
    SCOPED_TRACE(testing::Message() << "Edge_Smooth " << c.edgeSmooth << ", " << c.from << " to " << c.to);
    effect.Set("Edge_Smooth", c.edgeSmooth);
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    std::vector<float> input;
    for (int frame = 0; frame < 8; ++frame) input.push_back(Grey(frame < 3 ? c.from : c.to));
    const std::vector<float> expected = ExpectedSmoothing(input, c.edgeSmooth);
    for (int frame = 0; frame < 8; ++frame) {
      level = frame < 3 ? c.from : c.to;
      host.SetPicture([&](int, int) { return Rgba{Grey(level), Grey(level), Grey(level), 1.f}; });
      ASSERT_EQ(host.Frame(effect, 100.0 + frame / 60.0), ffglqs::FF_SUCCESS);
      EXPECT_NEAR(FieldAt(effect, 240).a, expected[static_cast<size_t>(frame)], 2e-3) << "frame " << frame;
    }
    if (c.edgeSmooth == 0.8f && c.to == 77) {
      EXPECT_LT(FieldAt(effect, 240).a, Grey(77) - 0.01f) << "still on its way";
    }
    ASSERT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
  }
}

Rgba Quantised(float r, float g, float b, float a) {
  auto q = [](float v) { return std::round(std::clamp(v, 0.f, 1.f) * 255.f) / 255.f; };
  return {q(r), q(g), q(b), q(a)};
}

TEST_F(MaskField, StabiliseSmoothsTheKeyAndKeepsColourWhereItDropsOut) {
  fxtest::EffectConfig config;
  config.scopePreset = 0;  // person keyed by alpha
  fxtest::TestEffect effect(config);
  EXPECT_EQ(effect.FindParam("Scope")->DefaultFloat(), 1.f);
  Rgba pixel{0.2f, 0.f, 0.f, Grey(51)};
  testsupport::EffectHost host(32, 16, [&](int, int) { return pixel; });
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  // Expected alpha through the stabilise pass (8-bit) and the field smoothing.
  const float amin = 1.f - 0.9f * 0.8f;
  float stabilised = 0.f, field = 0.f;
  for (int frame = 0; frame < 7; ++frame) {
    const float alpha = Grey(frame < 3 ? 51 : 77);
    pixel = Quantised(alpha, 0.f, 0.f, alpha);  // opaque red behind the key
    host.SetPicture([&](int, int) { return pixel; });
    const float k = std::clamp(amin + SmoothStep(0.1f, 0.45f, std::abs(alpha - stabilised)), 0.f, 1.f);
    stabilised = Quantised(0, 0, 0, frame >= 2 ? stabilised + (alpha - stabilised) * k : alpha).a;
    if (frame >= 2)
      field += (stabilised - field) * std::clamp(amin + SmoothStep(0.06f, 0.35f, std::abs(stabilised - field)), 0.f, 1.f);
    else
      field = stabilised;
    ASSERT_EQ(host.Frame(effect, 5.0 + frame / 60.0), ffglqs::FF_SUCCESS);
    EXPECT_TRUE(effect.LastFrame().stabilised);
    EXPECT_NEAR(FieldAt(effect, 240).r, field, 1.f / 255.f + 2e-3f) << "frame " << frame;
    EXPECT_NEAR(host.At(16, 8).a, stabilised, 1.f / 255.f + 1e-3f) << "frame " << frame;
  }
  EXPECT_LT(FieldAt(effect, 240).r, Grey(77) - 0.02f);

  // The key drops to almost nothing and turns green: the smoothed alpha keeps
  // the previous (red) colour, so no dark or foreign fringe appears.
  host.SetPicture([](int, int) { return Quantised(0.f, Grey(3), 0.f, Grey(3)); });
  ASSERT_EQ(host.Frame(effect, 5.0 + 7 / 60.0), ffglqs::FF_SUCCESS);
  const Rgba out = host.At(16, 8);
  EXPECT_GT(out.r, 0.f);
  EXPECT_EQ(out.g, 0.f);
  EXPECT_NEAR(out.r, out.a, 1.f / 255.f);
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

// A keyed figure with soft edges (a bar 8 pixels wide with 6-pixel alpha
// ramps each side) that walks right one pixel a frame and then stands still:
// once it has stood for a second, the stabilised key is the input key
// exactly, with no faint trail left where it walked (alpha stored in 8 bits
// must still reach 0, and 1).
TEST_F(MaskField, StabilisedKeyOfAFigureThatStopsLeavesNoTrail) {
  fxtest::EffectConfig config;
  config.scopePreset = 0;  // person keyed by alpha
  fxtest::TestEffect effect(config);
  int left = 4;
  auto figure = [&](int x, int) {
    const float inside = std::min(float(x - left), float(left + 20 - x));
    const float a = Quantised(0, 0, 0, std::clamp(inside / 6.f, 0.f, 1.f)).a;
    return Rgba{0.6f * a, 0.4f * a, 0.2f * a, a};
  };
  testsupport::EffectHost host(64, 16, figure);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  int frame = 0;
  for (; frame < 36; ++frame) {
    left = 4 + frame;
    host.SetPicture(figure);
    ASSERT_EQ(host.Frame(effect, 5.0 + frame / 60.0), ffglqs::FF_SUCCESS);
  }
  int trail = 0;
  for (int x = 0; x < left; ++x) trail += host.At(x, 8).a > 0.f;
  ASSERT_GT(trail, 0) << "the walk leaves a fading trail";
  for (int still = 0; still < 60; ++still, ++frame)
    ASSERT_EQ(host.Frame(effect, 5.0 + frame / 60.0), ffglqs::FF_SUCCESS);
  int differ = 0;
  auto level = [](float v) { return std::lround(v * 255.f); };
  for (int x = 0; x < 64; ++x) differ += level(host.At(x, 8).a) != level(figure(x, 8).a);
  EXPECT_EQ(differ, 0) << "pixels whose key never settles on the input's";
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

// In Full Frame the mask is 1 at every texel, and the blur passes write 1
// without summing their taps: against the blurs summed (kept behind a
// switch), the mask field and the Studio 3D picture over it agree bit for
// bit on every frame of a changing, partly transparent picture. The mean of
// ones is within a float step of 1, which the half-float field rounds to 1.
TEST_F(MaskField, FullFrameBlursOfOnesAsIfSummed) {
  auto picture = [](int frame) {
    return [frame](int x, int y) {
      const int u = x + 3 * frame;
      if ((u / 7 + y / 5) % 3 == 0) return Rgba{0.f, 0.f, 0.f, 0.f};
      return Rgba{Grey((u * 37) % 256) * 0.8f, Grey((y * 53 + u) % 256) * 0.8f, 0.3f, 0.8f};
    };
  };
  for (float edgeSmooth : {0.f, 0.8f}) {
    SCOPED_TRACE(edgeSmooth);
    fxtest::TestEffect summed(fxtest::EffectConfig{}), shortcut(fxtest::EffectConfig{});  // Full Frame
    summed.BlurFullFrameMask(true);
    testsupport::EffectHost host(64, 16, picture(0), 0, 0, ovgl::TargetFormat::RGBA32F);
    for (fxtest::TestEffect* effect : {&summed, &shortcut}) {
      ASSERT_TRUE(effect->Set("Studio_3D", 1.f));
      ASSERT_TRUE(effect->Set("Edge_Smooth", edgeSmooth));
      ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
    }
    for (int frame = 0; frame < 6; ++frame) {
      SCOPED_TRACE(frame);
      host.SetPicture(picture(frame));
      ASSERT_EQ(host.Frame(summed, frame / 60.0), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> expected = host.Read().pixels;
      ASSERT_EQ(host.Frame(shortcut, frame / 60.0), ffglqs::FF_SUCCESS);
      ASSERT_TRUE(summed.LastFrame().maskRan && shortcut.LastFrame().maskRan);
      EXPECT_TRUE(host.Read().pixels == expected);
      const std::vector<Rgba> field = testsupport::ReadTexture(shortcut.MaskFieldTexture()).pixels;
      EXPECT_TRUE(field == testsupport::ReadTexture(summed.MaskFieldTexture()).pixels);
      for (const Rgba& t : field) ASSERT_TRUE(t.r == 1.f && t.g == 1.f && t.b == 1.f) << t.r << " " << t.g << " " << t.b;
    }
  }
}

}  // namespace
