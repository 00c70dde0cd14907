// Physics field on a keyed disc that really moves: Inertia 0 never drives
// the spring, a jerky body at Inertia 2 never displaces it beyond 0.08 uv,
// and a body that stops settles to zero velocity and displacement.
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

constexpr int kWidth = 96, kHeight = 8;  // field grid 480 x 40

// An opaque textured disc of radius 3 on a transparent background.
std::function<Rgba(int, int)> Disc(float centreX) {
  return [centreX](int x, int y) {
    const float dx = x + 0.5f - centreX, dy = y + 0.5f - kHeight / 2.f;
    if (dx * dx + dy * dy > 9.f) return Rgba{0.f, 0.f, 0.f, 0.f};
    const float v = 0.4f + 0.1f * static_cast<float>((x + y) % 3);
    return Rgba{v, v, v, 1.f};
  };
}

struct Extremes {
  float velocity = 0.f, displacement = 0.f;
};

Extremes Measure(GLuint physics) {
  Extremes e;
  for (const Rgba& t : testsupport::ReadTexture(physics).pixels) {
    e.velocity = std::max({e.velocity, std::fabs(t.r), std::fabs(t.g)});
    e.displacement = std::max({e.displacement, std::fabs(t.b), std::fabs(t.a)});
  }
  return e;
}

class PhysicsField : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
    config.scopePreset = 0;  // person, keyed by alpha
    // Reads the body velocity, so the physics passes run at any Inertia.
    config.source =
        "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * vec4(bodyVel(i_uv), 0.0, 0.0);\n}\n";
  }
  fxtest::EffectConfig config;
  double time = 0.0;
};

TEST_F(PhysicsField, InertiaScalesTheSpringWithinItsLimit) {
  struct Case {
    float inertia;
    float minDisplacement, maxDisplacement;
  };
  const Case cases[] = {{0.f, 0.f, 0.f}, {2.f, 0.002f, 0.08f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inertia);
    fxtest::TestEffect effect(config);
    effect.Set("Inertia", c.inertia);
    effect.Set("Edge_Smooth", 0.f);
    testsupport::EffectHost host(kWidth, kHeight, Disc(30.f));
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    // Moves right 2 pixels a frame, then jerks back and forth.
    float worstVelocity = 0.f, worstDisplacement = 0.f;
    for (int i = 0; i < 14; ++i) {
      host.SetPicture(Disc(i < 8 ? 30.f + 2.f * i : (i % 2 ? 40.f : 48.f)));
      time += 1.0 / 60.0;
      ASSERT_EQ(host.Frame(effect, time), ffglqs::FF_SUCCESS);
      const Extremes e = Measure(effect.PhysicsFieldTexture());
      worstVelocity = std::max(worstVelocity, e.velocity);
      worstDisplacement = std::max(worstDisplacement, e.displacement);
    }
    EXPECT_GT(worstVelocity, 0.1f);  // the motion was seen
    EXPECT_GE(worstDisplacement, c.minDisplacement);
    EXPECT_LE(worstDisplacement, c.maxDisplacement + 1e-4f);
  }
}

TEST_F(PhysicsField, StoppedBodySettlesToRest) {
  fxtest::TestEffect effect(config);
  effect.Set("Edge_Smooth", 0.f);
  testsupport::EffectHost host(kWidth, kHeight, Disc(30.f));
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  for (int i = 0; i < 10; ++i) {
    host.SetPicture(Disc(30.f + 2.f * i));
    time += 1.0 / 60.0;
    ASSERT_EQ(host.Frame(effect, time), ffglqs::FF_SUCCESS);
  }
  const Extremes moving = Measure(effect.PhysicsFieldTexture());
  EXPECT_GT(moving.velocity, 0.1f);
  EXPECT_GT(moving.displacement, 0.001f);
  // Four seconds still at 15 frames a second.
  for (int i = 0; i < 60; ++i) {
    time += 1.0 / 15.0;
    ASSERT_EQ(host.Frame(effect, time), ffglqs::FF_SUCCESS);
  }
  const Extremes rest = Measure(effect.PhysicsFieldTexture());
  EXPECT_LT(rest.velocity, 0.005f);
  EXPECT_LT(rest.displacement, 0.0005f);
}

}  // namespace
