// Stages that rest when nothing reads them, and debris that rests while no
// piece lives and no place can emit one, draw exactly the pictures of the
// same frames with every stage and every debris pass run. Each case runs a
// moving body, then holds it still, through two effects side by side: one
// forced to run everything, one left to rest what it may. Resting debris
// lets the main pass draw straight where that keeps the picture: at full
// scale into an 8-bit host framebuffer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effect_host.h"
#include "shared_context.h"
#include "test_effect.h"

namespace {

using testsupport::Rgba;

// Small and wide: a 480 x 120 field grid keeps llvmpipe quick.
constexpr int kWidth = 64, kHeight = 16;

// Material option values: "None" 0, then "Sparks".
constexpr float kNone = 0.f, kSparks = 9.f;
constexpr float kFullFrame = 0.f, kPerson = 1.f;
constexpr float kHalf = 3.f;  // Render Scale "50%"
constexpr ovgl::TargetFormat k8Bit = ovgl::TargetFormat::RGBA8;

// A textured opaque oval of half-size 14 x 6 pixels, centre x in pixels.
std::function<Rgba(int, int)> Body(float centreX) {
  return [centreX](int x, int y) {
    const float dx = (x + 0.5f - centreX) / 14.f, dy = (y + 0.5f - kHeight / 2.f) / 6.f;
    if (dx * dx + dy * dy > 1.f) return Rgba{0.f, 0.f, 0.f, 0.f};
    return Rgba{0.3f + 0.04f * static_cast<float>(x % 9), 0.2f + 0.1f * static_cast<float>(y % 5), 0.55f, 1.f};
  };
}

// An effect that reads no field and does not sway: every field is unread
// unless Studio 3D, debris or a reveal asks for it.
const std::string kPlain = std::string(fxtest::kPassThrough) + "// sways by no inertia\n";
// Colour above its alpha, which the debris drawing clamps.
const std::string kBright =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) * vec4(1.0, 1.0, 1.0, 0.5);\n}\n// no inertia\n";

using Settings = std::vector<std::pair<const char*, float>>;

// Moves for 12 frames, then holds still; a switch comes at frame 12 unless
// a case says otherwise, and its run is long enough for the pieces to die
// after it.
constexpr int kMoving = 12, kShortRun = 18, kLongRun = 34, kSwitchFrame = 12;

struct Case {
  const char* name;
  std::string source;
  Settings settings;
  Settings later;  // from frame switchFrame on
  // What must rest at least once in the resting run.
  bool maskRests, physicsRests, debrisRests;
  // Whether resting debris drew straight, and into which host framebuffer.
  bool debrisStraight = false;
  ovgl::TargetFormat host = ovgl::TargetFormat::RGBA32F;
  int switchFrame = kSwitchFrame;
};


class StageRest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
};

TEST_F(StageRest, RestingStagesDrawTheSamePictures) {
  const Case cases[] = {
      {"full frame", kPlain, {{"Scope", kFullFrame}}, {}, true, true, false},
      {"person", kPlain, {{"Scope", kPerson}}, {}, true, true, false},
      {"person, Studio 3D", kPlain, {{"Scope", kPerson}, {"Studio_3D", 1.f}}, {}, false, false, false},
      {"full frame, Studio 3D", kPlain, {{"Scope", kFullFrame}, {"Studio_3D", 0.7f}}, {}, false, false, false},
      {"full frame, Sparks", kPlain, {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}}, {},
       true, true, true},
      {"full frame, Sparks, colour above alpha", kBright,
       {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}}, {}, true, true, true},
      {"full frame, Sparks, Studio 3D", kPlain,
       {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}, {"Studio_3D", 1.f}}, {}, false, false, true},
      // Pieces thrown in Person scope live on after the switch to Full
      // Frame; debris rests once the last can have died.
      {"Sparks, person then full frame", kPlain,
       {{"Scope", kPerson}, {"Material", kSparks}, {"Debris", 1.f}}, {{"Scope", kFullFrame}}, true, true, true},
      {"person, Sparks", kPlain, {{"Scope", kPerson}, {"Material", kSparks}, {"Debris", 1.f}}, {}, false, false,
       false},
      {"full frame, motion reveal", kPlain, {{"Scope", kFullFrame}, {"Motion_Mode", 1.f}}, {}, true, true, false},
      {"inertia sway", fxtest::kPassThrough, {{"Scope", kPerson}, {"Inertia", 1.f}}, {}, false, false, false},
      {"inertia 0", fxtest::kPassThrough, {{"Scope", kPerson}, {"Inertia", 0.f}}, {}, true, true, false},
      {"full frame, Sparks, 8-bit host", kPlain, {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}},
       {}, true, true, true, true, k8Bit},
      {"full frame, Sparks, colour above alpha, 8-bit host", kBright,
       {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}}, {}, true, true, true, true, k8Bit},
      {"full frame, Sparks, colour above alpha, 50%", kBright,
       {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}, {"Render_Scale", kHalf}}, {}, true, true,
       true, false, k8Bit},
      {"Sparks, person then full frame, 8-bit host", kPlain,
       {{"Scope", kPerson}, {"Material", kSparks}, {"Debris", 1.f}}, {{"Scope", kFullFrame}}, true, true, true, true,
       k8Bit},
      {"person, Sparks, 8-bit host", kPlain, {{"Scope", kPerson}, {"Material", kSparks}, {"Debris", 1.f}}, {},
       false, false, false, false, k8Bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::EffectConfig config;
    config.source = c.source;
    fxtest::TestEffect forced(config), resting(config);
    forced.ForceEveryStage(true);
    for (fxtest::TestEffect* effect : {&forced, &resting})
      for (const auto& [name, value] : c.settings) ASSERT_TRUE(effect->Set(name, value)) << name;
    testsupport::EffectHost host(kWidth, kHeight, Body(20.f), 0, 0, c.host);
    ASSERT_EQ(host.Init(forced), ffglqs::FF_SUCCESS);
    ASSERT_EQ(host.Init(resting), ffglqs::FF_SUCCESS);
    bool maskRested = false, physicsRested = false, debrisRested = false, debrisStraight = false;
    int differing = 0;
    double time = 0.0;
    const int frames = c.later.empty() ? kShortRun : kLongRun;
    for (int i = 0; i < frames; ++i) {
      if (i == c.switchFrame) {
        for (fxtest::TestEffect* effect : {&forced, &resting})
          for (const auto& [name, value] : c.later) ASSERT_TRUE(effect->Set(name, value)) << name;
      }
      host.SetPicture(Body(20.f + 1.5f * static_cast<float>(std::min(i, kMoving))));
      // Long steps once still, so the pieces' longest life (1.26 s) passes.
      time += i < kMoving ? 1.0 / 60.0 : 1.0 / 15.0;
      ASSERT_EQ(host.Frame(forced, time), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> expected = host.Read().pixels;
      ASSERT_EQ(host.Frame(resting, time), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> out = host.Read().pixels;
      for (size_t p = 0; p < out.size(); ++p)
        differing += out[p].r != expected[p].r || out[p].g != expected[p].g || out[p].b != expected[p].b ||
                     out[p].a != expected[p].a;
      const fx::FrameFigures& figures = resting.LastFrame();
      maskRested = maskRested || !figures.maskRan;
      physicsRested = physicsRested || !figures.physicsRan;
      debrisRested = debrisRested || figures.debrisStraight ||
                     (figures.mainTarget == fx::MainTarget::Debris && !figures.debrisSimulated);
      debrisStraight = debrisStraight || figures.debrisStraight;
      EXPECT_FALSE(forced.LastFrame().debrisStraight);
      EXPECT_TRUE(forced.LastFrame().maskRan && forced.LastFrame().physicsRan);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(maskRested, c.maskRests);
    EXPECT_EQ(physicsRested, c.physicsRests);
    EXPECT_EQ(debrisRested, c.debrisRests);
    EXPECT_EQ(debrisStraight, c.debrisStraight);
    EXPECT_EQ(host.State(), "");
  }
}

// Drawn straight, resting debris draws what its resting pass draws, frame
// for frame, also when the body may emit again after frames drawn straight
// (their particle clocks went on, so the new pieces take the same seeds).
// Against the resting pass rather than the forced run: a field stage that
// rested in Full Frame starts again with its warm-up, which the forced run
// never needs.
TEST_F(StageRest, DebrisDrawnStraightDrawsAsItsRestingPass) {
  const Case cases[] = {
      {"full frame", kBright, {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}}, {}, true, true, true,
       true, k8Bit},
      {"full frame then person", kBright, {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}},
       {{"Scope", kPerson}}, true, true, true, true, k8Bit, 5},
      {"person then full frame", kPlain, {{"Scope", kPerson}, {"Material", kSparks}, {"Debris", 1.f}},
       {{"Scope", kFullFrame}}, true, true, true, true, k8Bit},
      {"full frame, float host", kPlain, {{"Scope", kFullFrame}, {"Material", kSparks}, {"Debris", 1.f}}, {}, true,
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::EffectConfig config;
    config.source = c.source;
    fxtest::TestEffect resting(config), straight(config);
    resting.DrawRestingDebrisStraight(false);
    for (fxtest::TestEffect* effect : {&resting, &straight})
      for (const auto& [name, value] : c.settings) ASSERT_TRUE(effect->Set(name, value)) << name;
    testsupport::EffectHost host(kWidth, kHeight, Body(20.f), 0, 0, c.host);
    ASSERT_EQ(host.Init(resting), ffglqs::FF_SUCCESS);
    ASSERT_EQ(host.Init(straight), ffglqs::FF_SUCCESS);
    int differing = 0, straightFrames = 0, simulatedFrames = 0;
    double time = 0.0;
    for (int i = 0; i < kLongRun; ++i) {
      if (i == c.switchFrame) {
        for (fxtest::TestEffect* effect : {&resting, &straight})
          for (const auto& [name, value] : c.later) ASSERT_TRUE(effect->Set(name, value)) << name;
      }
      host.SetPicture(Body(20.f + 1.5f * static_cast<float>(std::min(i, kMoving))));
      time += i < kMoving ? 1.0 / 60.0 : 1.0 / 15.0;
      ASSERT_EQ(host.Frame(resting, time), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> expected = host.Read().pixels;
      ASSERT_EQ(host.Frame(straight, time), ffglqs::FF_SUCCESS);
      const std::vector<Rgba> out = host.Read().pixels;
      for (size_t p = 0; p < out.size(); ++p)
        differing += out[p].r != expected[p].r || out[p].g != expected[p].g || out[p].b != expected[p].b ||
                     out[p].a != expected[p].a;
      straightFrames += straight.LastFrame().debrisStraight;
      simulatedFrames += straight.LastFrame().debrisSimulated;
      EXPECT_FALSE(resting.LastFrame().debrisStraight);
      EXPECT_EQ(straight.DebrisParticles().FrameCount(), resting.DebrisParticles().FrameCount());
      EXPECT_EQ(straight.DebrisParticles().ParticleTime(), resting.DebrisParticles().ParticleTime());
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(straightFrames > 0, c.debrisStraight);
    EXPECT_EQ(simulatedFrames > 0, !c.later.empty()) << "pieces flew";
    EXPECT_EQ(host.State(), "");
  }
}

}  // namespace
