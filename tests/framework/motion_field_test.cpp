// Motion field and reveal on real moving input: thresholds by Motion_Sens,
// the decay per frame rate, the two quiet frames after a re-creation or
// after motion is switched on, a still picture fading both fields to zero
// (output = input), and a panned picture revealing the effect where it moves.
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

// A wide strip: field grid 480 x 40, cheap on a software renderer.
constexpr int kWidth = 96, kHeight = 8;

// Paints the effect magenta so that revealed pixels are easy to tell; it
// names motionAt, so the motion stage runs for it.
constexpr const char* kMagenta =
    "void main()\n{\n  fragColor = vec4(1.0, 0.0, 1.0, 1.0) + 0.0 * motionAt(i_uv);\n}\n";

float SmoothStep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

std::function<Rgba(int, int)> Grey(float level) {
  return [level](int, int) { return Rgba{level, level, level, 1.f}; };
}

// Stripes 6 pixels wide; the right half is shifted by offset pixels.
std::function<Rgba(int, int)> Stripes(int offset) {
  return [offset](int x, int) {
    const int shifted = x >= kWidth / 2 ? x + offset : x;
    const float v = (shifted / 6) % 2 ? 0.85f : 0.1f;
    return Rgba{v, v * 0.8f, 0.3f, 1.f};
  };
}

class MotionField : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
  static Rgba Texel(GLuint texture, float u, float v) {
    const testsupport::Picture texels = testsupport::ReadTexture(texture);
    const int w = texels.width, h = texels.height;
    const int x = std::clamp(static_cast<int>(u * w), 0, w - 1), y = std::clamp(static_cast<int>(v * h), 0, h - 1);
    return texels.At(x, y);
  }
  static float MaxChannel(GLuint texture, int channel) {
    float m = 0.f;
    for (const Rgba& t : testsupport::ReadTexture(texture).pixels) m = std::max(m, t[channel]);
    return m;
  }
  static fxtest::EffectConfig Magenta() {
    fxtest::EffectConfig config;
    config.source = kMagenta;
    return config;
  }
  double time = 0.0;
  void Frame(fxtest::TestEffect& effect, const testsupport::EffectHost& host, double step = 1.0 / 60.0) {
    time += step;
    ASSERT_EQ(host.Frame(effect, time), ffglqs::FF_SUCCESS);
  }
};

TEST_F(MotionField, SensitivitySetsBothThresholds) {
  struct Case {
    float sens, from, to;
  };
  // Motion field: thr = mix(0.14, 0.012, sens), full at 2.5 thr + 0.02.
  // Reveal: every neighbour changes by the luma step, so raw is 1 exactly
  // when the step reaches 0.14 - 0.11 sens.
  const Case cases[] = {{0.f, 0.3f, 0.42f}, {0.f, 0.3f, 0.5f},  {1.f, 0.3f, 0.32f}, {1.f, 0.3f, 0.34f},
                        {0.5f, 0.3f, 0.4f}, {0.5f, 0.3f, 0.2f}, {0.6f, 0.4f, 0.5f}};
  fxtest::TestEffect effect(Magenta());
  testsupport::EffectHost host(kWidth, kHeight, Grey(0.f));
  for (const auto& c : cases) {
    const float step = std::fabs(std::round(c.to * 255.f) - std::round(c.from * 255.f)) / 255.f;
    SCOPED_TRACE("sens " + std::to_string(c.sens) + " step " + std::to_string(step));
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    effect.Set("Motion_Mode", 1.f);
    effect.Set("Motion_Sens", c.sens);
    for (int i = 0; i < 4; ++i) {
      host.SetPicture(Grey(c.from));
      Frame(effect, host);
    }
    host.SetPicture(Grey(c.to));
    Frame(effect, host);
    const float thr = 0.14f + (0.012f - 0.14f) * c.sens;
    EXPECT_NEAR(Texel(effect.MotionFieldTexture(), 0.5f, 0.5f).g, SmoothStep(thr, 2.5f * thr + 0.02f, step), 0.01f);
    EXPECT_NEAR(Texel(effect.RevealFieldTexture(), 0.5f, 0.5f).g, step >= 0.14f - 0.11f * c.sens ? 1.f : 0.f,
                0.01f);
    ASSERT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
  }
}

TEST_F(MotionField, DecayIsPerSixtiethOfASecond) {
  for (const double step : {1.0 / 60.0, 1.0 / 30.0}) {
    SCOPED_TRACE(step);
    fxtest::TestEffect effect(Magenta());
    testsupport::EffectHost host(kWidth, kHeight, Grey(0.2f));
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    effect.Set("Motion_Mode", 1.f);
    effect.Set("Motion_Decay", 0.9f);
    for (int i = 0; i < 3; ++i) Frame(effect, host, step);
    host.SetPicture(Grey(0.8f));  // one flash of motion, then still
    Frame(effect, host, step);
    Frame(effect, host, step);
    const float motion = Texel(effect.MotionFieldTexture(), 0.5f, 0.5f).r;
    Frame(effect, host, step);
    const float kept = 0.9f * (step > 0.02 ? 0.9f : 1.f);
    EXPECT_GT(motion, 0.5f);
    EXPECT_NEAR(Texel(effect.MotionFieldTexture(), 0.5f, 0.5f).r / motion, kept, 0.01f);
  }
}

TEST_F(MotionField, FirstTwoFramesAfterRecreationOrSwitchingOnReadNoMotion) {
  fxtest::TestEffect effect(Magenta());
  testsupport::EffectHost host(kWidth, kHeight, Grey(0.1f));
  for (const char* when : {"created", "re-created", "switched on"}) {
    SCOPED_TRACE(when);
    if (std::string(when) != "switched on") {
      if (std::string(when) == "re-created") {
        ASSERT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
      }
      ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
      effect.Set("Motion_Mode", 1.f);
    } else {
      effect.Set("Motion_Mode", 0.f);
      Frame(effect, host);
      effect.Set("Motion_Mode", 1.f);
    }
    // Every frame is a cut between two greys.
    for (int i = 0; i < 3; ++i) {
      host.SetPicture(Grey(i % 2 ? 0.1f : 0.9f));
      Frame(effect, host);
      const bool quiet = i < 2;
      if (std::string(when) != "switched on") {
        EXPECT_EQ(Texel(effect.MotionFieldTexture(), 0.5f, 0.5f).g, quiet ? 0.f : 1.f) << i;
      }
      EXPECT_EQ(Texel(effect.RevealFieldTexture(), 0.5f, 0.5f).g, quiet ? 0.f : 1.f) << i;
    }
  }
}

TEST_F(MotionField, StillPictureFadesToInputAndMovementRevealsTheEffect) {
  fxtest::TestEffect effect(Magenta());
  testsupport::EffectHost host(kWidth, kHeight, Stripes(0));
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  effect.Set("Motion_Mode", 1.f);
  effect.Set("Motion", 1.f);
  effect.Set("Motion_Decay", 0.5f);
  // The right half pans 2 pixels a frame.
  for (int i = 0; i < 6; ++i) {
    host.SetPicture(Stripes(2 * i));
    Frame(effect, host);
  }
  // Only pixels near a stripe edge change; the left half never does.
  const testsupport::Picture field = testsupport::ReadTexture(effect.MotionFieldTexture());
  const std::vector<Rgba>& motion = field.pixels;
  const int w = field.width, h = field.height;
  float left = 0.f, right = 0.f;
  for (int x = 0; x < w; ++x) (x < w / 2 ? left : right) = std::max(x < w / 2 ? left : right, motion[(h / 2) * w + x].g);
  EXPECT_EQ(left, 0.f);
  EXPECT_EQ(right, 1.f);
  const std::vector<Rgba> shown = host.Read().pixels;
  const auto input = Stripes(10);
  int revealedLeft = 0, revealedRight = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgba o = shown[static_cast<size_t>(y) * kWidth + x];
      if (o.r > 0.99f && o.g < 0.01f && o.b > 0.99f) ++(x < kWidth / 2 ? revealedLeft : revealedRight);
      // The stabilised copy may round one step either way.
      if (x < kWidth / 2) {
        EXPECT_NEAR(o.r, std::round(input(x, y).r * 255) / 255, 1.5f / 255) << x;
      }
    }
  EXPECT_EQ(revealedLeft, 0);
  EXPECT_GT(revealedRight, kWidth * kHeight / 2 / 4);

  // Then still: both trails fade to nothing and the output is the input.
  for (int i = 0; i < 14; ++i) Frame(effect, host);
  EXPECT_LT(MaxChannel(effect.MotionFieldTexture(), 0), 1e-3f);
  EXPECT_EQ(MaxChannel(effect.MotionFieldTexture(), 1), 0.f);
  EXPECT_LT(MaxChannel(effect.RevealFieldTexture(), 0), 0.5f / 255);
  const std::vector<Rgba> out = host.Read().pixels;
  const auto picture = Stripes(10);
  float worst = 0.f;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgba o = out[static_cast<size_t>(y) * kWidth + x], p = picture(x, y);
      worst = std::max({worst, std::fabs(o.r - std::round(p.r * 255) / 255), std::fabs(o.g - std::round(p.g * 255) / 255),
                        std::fabs(o.b - std::round(p.b * 255) / 255)});
    }
  EXPECT_LE(worst, 1.5f / 255);
}

}  // namespace
