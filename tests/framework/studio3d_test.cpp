// Studio 3D in the wrapper main: off at 0.001 and below, and above it a lit
// relief that changes the picture and stays valid premultiplied colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect_host.h"
#include "shared_context.h"
#include "test_effect.h"

namespace {

using testsupport::Rgba;

class Studio3D : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
};

// An opaque figure on a transparent background, as a keyer hands it over.
Rgba Figure(int x, int y) {
  const float dx = (x - 32) / 14.f, dy = (y - 24) / 18.f;
  if (dx * dx + dy * dy > 1.f) return {0.f, 0.f, 0.f, 0.f};
  return {0.8f, 0.45f + 0.01f * (y % 8), 0.3f, 1.f};
}

bool ValidPremultiplied(const Rgba& p) {
  for (float v : {p.r, p.g, p.b, p.a})
    if (!std::isfinite(v) || v < 0.f || v > 1.f) return false;
  return p.r <= p.a + 1e-6f && p.g <= p.a + 1e-6f && p.b <= p.a + 1e-6f;
}

TEST_F(Studio3D, OffAtOneThousandthAndAValidReliefAbove) {
  fxtest::EffectConfig config;
  config.scopePreset = 0;  // person keyed by alpha
  fxtest::TestEffect effect(config);
  testsupport::EffectHost host(64, 48, Figure, 0, 0, ovgl::TargetFormat::RGBA32F);
  ASSERT_TRUE(effect.Set("Edge_Smooth", 0.f));
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);

  ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
  const std::vector<Rgba> plain = host.Read().pixels;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgba& p = plain[static_cast<size_t>(y) * 64 + x];
      const Rgba in = Figure(x, y);
      ASSERT_NEAR(p.g, std::round(in.g * 255.f) / 255.f, 1e-6) << x << "," << y;
      ASSERT_EQ(p.a, in.a) << x << "," << y;
    }

  for (float amount : {0.001f, 0.0005f}) {
    ASSERT_TRUE(effect.Set("Studio_3D", amount));
    ASSERT_EQ(host.Frame(effect, 1 / 60.0), ffglqs::FF_SUCCESS);
    const std::vector<Rgba> same = host.Read().pixels;
    for (size_t i = 0; i < same.size(); ++i) {
      ASSERT_EQ(same[i].r, plain[i].r) << amount << " at " << i;
      ASSERT_EQ(same[i].g, plain[i].g) << amount << " at " << i;
      ASSERT_EQ(same[i].b, plain[i].b) << amount << " at " << i;
      ASSERT_EQ(same[i].a, plain[i].a) << amount << " at " << i;
    }
  }

  for (float amount : {0.002f, 0.5f, 1.f}) {
    SCOPED_TRACE(amount);
    ASSERT_TRUE(effect.Set("Studio_3D", amount));
    ASSERT_EQ(host.Frame(effect, 2 / 60.0), ffglqs::FF_SUCCESS);
    const std::vector<Rgba> lit = host.Read().pixels;
    double change = 0.0;
    for (size_t i = 0; i < lit.size(); ++i) {
      ASSERT_TRUE(ValidPremultiplied(lit[i])) << i << ": " << lit[i].r << " " << lit[i].g << " " << lit[i].b << " "
                                              << lit[i].a;
      change += std::abs(lit[i].r - plain[i].r) + std::abs(lit[i].g - plain[i].g) + std::abs(lit[i].b - plain[i].b) +
                std::abs(lit[i].a - plain[i].a);
    }
    EXPECT_GT(change / static_cast<double>(lit.size()), amount >= 0.5f ? 0.05 : 1e-5);
  }
  // The drop shadow falls on the transparent background beside the figure.
  EXPECT_GT(host.At(22, 26).a, 0.05f);
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

TEST_F(Studio3D, FullFrameLaysAUniformShadowUnderTransparentParts) {
  fxtest::TestEffect effect(fxtest::EffectConfig{});  // full frame
  testsupport::EffectHost host(
      32, 16, [](int x, int) { return x < 16 ? Rgba{0.f, 0.f, 0.f, 0.f} : Rgba{0.5f, 0.5f, 0.5f, 1.f}; }, 0, 0,
      ovgl::TargetFormat::RGBA32F);
  ASSERT_TRUE(effect.Set("Studio_3D", 1.f));
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
  for (int x : {2, 8, 13}) {
    const Rgba p = host.At(x, 8);
    EXPECT_NEAR(p.a, 0.63f, 1e-3) << x;  // min(0.9 * 0.7 * Studio_3D, 0.9)
    EXPECT_EQ(p.r, 0.f) << x;
  }
  EXPECT_NEAR(host.At(28, 8).a, 1.f, 1e-6);
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

}  // namespace
