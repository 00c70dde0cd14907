// The one-pass physics update, which writes the body and spring outputs to
// two targets at once, against the former two passes of one output each
// (kept behind a switch): over a body that moves, jerks and stops, both
// physics textures and the final picture agree bit for bit on every frame.
// Both paths run the same arithmetic in the same order, so no float
// difference is allowed. The one-pass effect is called as the plug-in's
// entry points call it, inside the plug-in state guard, with the host's
// draw buffers 1-7 left blending and masked: its second target is written
// in full all the same, and the host gets every value back, its
// framebuffer's draw-buffer list included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effect_host.h"
#include "gl/plugin_state.h"
#include "gl_pictures.h"
#include "shared_context.h"
#include "test_effect.h"
#include "tools/visagrid/gl_state_check.h"
#include "tools/visagrid/odd_host.h"

namespace {

using testsupport::Rgba;

// Small and wide: a 480 x 120 field grid keeps llvmpipe quick.
constexpr int kWidth = 64, kHeight = 16;

// A textured opaque oval of half-size 14 x 6 pixels, centre in pixels;
// shaded: a smooth shade instead of the texture, which leaves the flow too
// little structure to track inside the oval but not a flat signal.
std::function<Rgba(int, int)> Body(float centreX, float centreY = kHeight / 2.f, bool shaded = false) {
  return [centreX, centreY, shaded](int x, int y) {
    const float dx = (x + 0.5f - centreX) / 14.f, dy = (y + 0.5f - centreY) / 6.f;
    if (dx * dx + dy * dy > 1.f) return Rgba{0.f, 0.f, 0.f, 0.f};
    if (shaded) return Rgba{0.3f + 0.003f * static_cast<float>(x), 0.4f + 0.004f * static_cast<float>(y), 0.55f, 1.f};
    return Rgba{0.3f + 0.04f * static_cast<float>(x % 9), 0.2f + 0.1f * static_cast<float>(y % 5), 0.55f, 1.f};
  };
}

// Right 1.5 pixels a frame, then back and forth, then still.
float BodyCentre(int frame) {
  if (frame < 10) return 20.f + 1.5f * static_cast<float>(frame);
  if (frame < 16) return frame % 2 ? 30.f : 36.f;
  return 33.f;
}

// Texels that differ in any bit of any channel.
int BitDifferences(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += std::memcmp(&a[i], &b[i], sizeof(Rgba)) != 0;
  return differing;
}

float LargestMagnitude(const std::vector<Rgba>& texels) {
  float most = 0.f;
  for (const Rgba& t : texels)
    for (float v : {t.r, t.g, t.b, t.a}) most = std::max(most, std::fabs(v));
  return most;
}

using Settings = std::vector<std::pair<const char*, float>>;

struct Case {
  const char* name;
  std::string source;
  int scopePreset;
  Settings settings;
};

class PhysicsPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
};

TEST_F(PhysicsPasses, OnePassWritesWhatTheTwoPassesWrote) {
  const std::string readsVelocity =
      "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * vec4(bodyVel(i_uv), 0.0, 0.0);\n}\n";
  const Case cases[] = {
      {"full frame, Studio 3D", fxtest::kPassThrough, 2, {{"Studio_3D", 1.f}}},
      {"person, Studio 3D", fxtest::kPassThrough, 0, {{"Studio_3D", 0.7f}, {"Edge_Smooth", 0.f}}},
      // The spring driven hard, and the wrapper swaying the picture by it.
      {"person, inertia sway", fxtest::kPassThrough, 0, {{"Inertia", 2.f}, {"Edge_Smooth", 0.f}}},
      {"person, reads the body velocity", readsVelocity, 0, {{"Inertia", 1.f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::EffectConfig config;
    config.source = c.source;
    config.scopePreset = c.scopePreset;
    fxtest::TestEffect split(config), joint(config);
    split.SplitPhysicsPasses(true);
    for (fxtest::TestEffect* effect : {&split, &joint})
      for (const auto& [name, value] : c.settings) ASSERT_TRUE(effect->Set(name, value)) << name;
    testsupport::EffectHost host(kWidth, kHeight, Body(BodyCentre(0)), 0, 0, ovgl::TargetFormat::RGBA32F);
    ASSERT_EQ(host.Init(split), ffglqs::FF_SUCCESS);
    ASSERT_EQ(host.Init(joint), ffglqs::FF_SUCCESS);
    glstate::OddHost odd;
    const size_t perBuffer = glstate::OddHost::Find("blending and colour masks of draw buffers 1-7 set");
    ASSERT_LT(perBuffer, glstate::OddHost::Count());
    int fieldDiffering = 0, velocityDiffering = 0, pictureDiffering = 0;
    float mostVelocity = 0.f, mostSpring = 0.f;
    double time = 0.0;
    for (int i = 0; i < 24; ++i) {
      SCOPED_TRACE(i);
      host.SetPicture(Body(BodyCentre(i)));
      time += 1.0 / 60.0;
      ASSERT_EQ(host.Frame(split, time), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> expected = host.Read().pixels;
      host.Bind();
      odd.Leave(perBuffer);
      const glstate::Readings before = glstate::Read();
      {
        ovgl::ScopedPluginState guard;
        ASSERT_EQ(host.Frame(joint, time), ffglqs::FF_SUCCESS);
      }
      EXPECT_EQ(glstate::DescribeDifferences(before), "");
      odd.Tidy(perBuffer);
      ASSERT_TRUE(split.LastFrame().physicsRan && joint.LastFrame().physicsRan);
      pictureDiffering += BitDifferences(host.Read().pixels, expected);
      const std::vector<Rgba> field = testsupport::ReadTexture(joint.PhysicsFieldTexture()).pixels;
      const std::vector<Rgba> velocity = testsupport::ReadTexture(joint.PhysicsVelocityTexture()).pixels;
      fieldDiffering += BitDifferences(field, testsupport::ReadTexture(split.PhysicsFieldTexture()).pixels);
      velocityDiffering += BitDifferences(velocity, testsupport::ReadTexture(split.PhysicsVelocityTexture()).pixels);
      mostVelocity = std::max(mostVelocity, LargestMagnitude(field));
      std::vector<Rgba> spring = velocity;
      for (Rgba& t : spring) t.b = t.a = 0.f;  // the signal channels
      mostSpring = std::max(mostSpring, LargestMagnitude(spring));
    }
    EXPECT_EQ(fieldDiffering, 0);
    EXPECT_EQ(velocityDiffering, 0);
    EXPECT_EQ(pictureDiffering, 0);
    EXPECT_GT(mostVelocity, 0.1f);  // the body's motion was seen
    EXPECT_GT(mostSpring, 0.f);     // and drove the spring
    EXPECT_EQ(host.State(), "");
  }
}

// The flow window skipped where the mask field's steps over all it reads
// leave no confidence, and the neighbour spread where every velocity it
// reads is 0, against both run at every texel: over a body that moves,
// jerks and stops, textured or smoothly shaded, in the middle and across two
// edges of the picture, on a keyed (flat) background and in Full Frame, both
// physics textures and the final picture agree bit for bit on every frame.
// With no confidence the velocity is the carried one whatever the sums hold,
// and a spread of zeros is +0, so no float difference is allowed. The former
// tiles the benchmark compares with (flat windows skipped only) alike.
TEST_F(PhysicsPasses, UntrackableWindowsSkippedAsIfSummed) {
  const std::string readsVelocity =
      "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * vec4(bodyVel(i_uv), 0.0, 0.0);\n}\n";
  struct Place {
    const char* name;
    std::string source;
    int scopePreset;
    Settings settings;
    float shiftX, centreY;
    bool shaded = false;
  };
  const Place cases[] = {
      {"full frame, Studio 3D", fxtest::kPassThrough, 2, {{"Studio_3D", 1.f}}, 0.f, kHeight / 2.f},
      {"person, Studio 3D", fxtest::kPassThrough, 0, {{"Studio_3D", 0.7f}, {"Edge_Smooth", 0.f}}, 0.f, kHeight / 2.f},
      {"person, reads the body velocity", readsVelocity, 0, {{"Inertia", 2.f}}, 0.f, kHeight / 2.f},
      // Half out of the picture at the right and at the bottom: windows
      // clamped at those edges.
      {"person, Studio 3D, across the edges", fxtest::kPassThrough, 0, {{"Studio_3D", 1.f}, {"Edge_Smooth", 0.f}},
       30.f, 2.f},
      {"full frame, Studio 3D, across the edges", fxtest::kPassThrough, 2, {{"Studio_3D", 1.f}}, 30.f, 2.f},
      {"full frame, Studio 3D, shaded", fxtest::kPassThrough, 2, {{"Studio_3D", 1.f}}, 0.f, kHeight / 2.f, true},
      {"person, reads the body velocity, shaded", readsVelocity, 0, {{"Inertia", 2.f}}, 0.f, kHeight / 2.f, true},
  };
  for (const Place& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::EffectConfig config;
    config.source = c.source;
    config.scopePreset = c.scopePreset;
    fxtest::TestEffect whole(config), skipping(config), former(config);
    whole.WholePhysicsWindows(true);
    former.FormerPhysicsTiles(true);
    for (fxtest::TestEffect* effect : {&whole, &skipping, &former})
      for (const auto& [name, value] : c.settings) ASSERT_TRUE(effect->Set(name, value)) << name;
    auto body = [&c](int frame) { return Body(BodyCentre(frame) + c.shiftX, c.centreY, c.shaded); };
    testsupport::EffectHost host(kWidth, kHeight, body(0), 0, 0, ovgl::TargetFormat::RGBA32F);
    for (fxtest::TestEffect* effect : {&whole, &skipping, &former}) ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
    int fieldDiffering = 0, velocityDiffering = 0, pictureDiffering = 0;
    float mostVelocity = 0.f;
    double time = 0.0;
    for (int i = 0; i < 24; ++i) {
      SCOPED_TRACE(i);
      host.SetPicture(body(i));
      time += 1.0 / 60.0;
      ASSERT_EQ(host.Frame(whole, time), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> expected = host.Read().pixels;
      const std::vector<Rgba> field = testsupport::ReadTexture(whole.PhysicsFieldTexture()).pixels;
      const std::vector<Rgba> velocity = testsupport::ReadTexture(whole.PhysicsVelocityTexture()).pixels;
      for (fxtest::TestEffect* effect : {&skipping, &former}) {
        ASSERT_EQ(host.Frame(*effect, time), ffglqs::FF_SUCCESS);
        ASSERT_TRUE(whole.LastFrame().physicsRan && effect->LastFrame().physicsRan);
        pictureDiffering += BitDifferences(host.Read().pixels, expected);
        fieldDiffering += BitDifferences(testsupport::ReadTexture(effect->PhysicsFieldTexture()).pixels, field);
        velocityDiffering +=
            BitDifferences(testsupport::ReadTexture(effect->PhysicsVelocityTexture()).pixels, velocity);
      }
      mostVelocity = std::max(mostVelocity, LargestMagnitude(field));
    }
    EXPECT_EQ(fieldDiffering, 0);
    EXPECT_EQ(velocityDiffering, 0);
    EXPECT_EQ(pictureDiffering, 0);
    EXPECT_GT(mostVelocity, 0.1f);  // the body's motion was seen
  }
}

}  // namespace
