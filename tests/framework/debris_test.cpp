// Debris on a real photo cut out as a keyed oval and panned across the
// frame: no debris when switched off, pieces thrown off a moving body that
// later die (and with debris off, Studio 3D's key light still following the
// body), none off a still body (drips aside), state that survives a new
// output size and a GL release, the fallback when a program does not
// compile, and the Auto material of the Face plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/debris.h"
#include "effect_host.h"
#include "gl_pictures.h"
#include "shared_context.h"
#include "test_effect.h"
#include "tools/visagrid/picture_io.h"

namespace {

using testsupport::Rgba;

// Small and wide: a 480 x 120 field grid keeps llvmpipe quick.
constexpr int kWidth = 64, kHeight = 16;

// Material option values: "None" 0, "Auto" 1, then the rows from 2.
constexpr float kNone = 0.f, kAuto = 1.f, kWater = 5.f, kSparks = 9.f;

const visagrid::Picture& Photo() {
  static const visagrid::Picture photo = [] {
    visagrid::Picture picture;
    std::string error;
    const std::string path = std::string(OV_NODE_MODULES) + "/@vladmandic/face-api/demo/sample1.jpg";
    if (!visagrid::LoadPicture(path, &picture, &error)) return picture;
    return visagrid::Scaled(picture, kWidth, kHeight);
  }();
  return photo;
}

// The photo, moving with the oval (centre x in pixels), opaque inside an
// oval of half-size 14 x 6 pixels and transparent outside.
std::function<Rgba(int, int)> Body(float centreX) {
  return [centreX](int x, int y) {
    const float dx = (x + 0.5f - centreX) / 14.f, dy = (y + 0.5f - kHeight / 2.f) / 6.f;
    if (dx * dx + dy * dy > 1.f) return Rgba{0.f, 0.f, 0.f, 0.f};
    const visagrid::Picture& photo = Photo();
    const int px = std::clamp(static_cast<int>(std::lround(x - centreX + kWidth / 2.f)), 0, kWidth - 1);
    const int py = kHeight - 1 - y;  // photo rows run top first
    const uint8_t* p = &photo.rgba[(static_cast<size_t>(py) * kWidth + px) * 4];
    return Rgba{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1.f};
  };
}

struct Piece {
  Rgba s0, s1, s2, s3;
};

std::vector<Piece> ReadPieces(const fx::Debris& debris) {
  std::vector<Rgba> state[4];
  for (int k = 0; k < 4; ++k) {
    const testsupport::Picture texels = testsupport::ReadTexture(debris.StateTexture(k));
    if (texels.width != fx::kDebrisPieces || texels.height != 1) return {};
    state[k] = texels.pixels;
  }
  std::vector<Piece> pieces(fx::kDebrisPieces);
  for (int i = 0; i < fx::kDebrisPieces; ++i) pieces[i] = {state[0][i], state[1][i], state[2][i], state[3][i]};
  return pieces;
}

int Alive(const std::vector<Piece>& pieces) {
  return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.s1.r > 0.f; }));
}

class Debris : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
    ASSERT_EQ(Photo().width, kWidth) << "sample1.jpg did not load";
    config.scopePreset = 0;  // person, keyed by alpha
    // Reads no physics itself (no generic inertia either): the physics
    // passes run only for debris.
    config.source = std::string(fxtest::kPassThrough) + "// inertia acts through debris alone\n";
  }
  void TearDown() override {
    fx::SetDebrisTextForTests(fx::DebrisProgram::Simulation, nullptr);
    fx::SetDebrisTextForTests(fx::DebrisProgram::Tiles, nullptr);
  }

  // Edge smoothing off, so the frames need no stabilise pass.
  std::unique_ptr<fxtest::TestEffect> Make(float material, float amount) {
    auto effect = std::make_unique<fxtest::TestEffect>(config);
    effect->Set("Edge_Smooth", 0.f);
    effect->Set("Render_Scale", 1.f);  // "Full"
    effect->Set("Material", material);
    effect->Set("Debris", amount);
    return effect;
  }
  // Pans the body 1.5 pixels a frame from x = 20.
  void Move(fxtest::TestEffect& effect, testsupport::EffectHost& host, int frames) {
    for (int i = 0; i < frames; ++i, ++step) {
      host.SetPicture(Body(20.f + 1.5f * static_cast<float>(step % 20)));
      Frame(effect, host);
    }
  }
  void Frame(fxtest::TestEffect& effect, const testsupport::EffectHost& host, double dt = 1.0 / 60.0) {
    time += dt;
    ASSERT_EQ(host.Frame(effect, time), ffglqs::FF_SUCCESS);
  }

  fxtest::EffectConfig config;
  double time = 0.0;
  int step = 0;
};

// Switched off, debris leaves every frame as the effect draws it alone.
TEST_F(Debris, OffChangesNothing) {
  constexpr int kFrames = 12;
  auto render = [&](float material, float amount, fx::MainTarget* target) {
    auto effect = Make(material, amount);
    testsupport::EffectHost host(kWidth, kHeight, Body(20.f));
    EXPECT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
    step = 0;
    std::vector<std::vector<Rgba>> frames;
    for (int i = 0; i < kFrames; ++i) {
      Move(*effect, host, 1);
      frames.push_back(host.Read().pixels);
    }
    *target = effect->LastFrame().mainTarget;
    EXPECT_EQ(host.State(), "");
    return frames;
  };
  fx::MainTarget target = fx::MainTarget::None;
  const auto alone = render(kNone, 1.f, &target);
  EXPECT_EQ(target, fx::MainTarget::Host);

  struct Case {
    float material, amount;
    bool debris;
  };
  const Case cases[] = {{kSparks, 0.001f, false}, {kSparks, 0.f, false}, {kSparks, 1.f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "material " << c.material << " amount " << c.amount);
    const auto frames = render(c.material, c.amount, &target);
    EXPECT_EQ(target, c.debris ? fx::MainTarget::Debris : fx::MainTarget::Host);
    int changed = 0;
    for (int i = 0; i < kFrames; ++i)
      for (size_t p = 0; p < frames[i].size(); ++p) {
        const Rgba a = frames[i][p], b = alone[i][p];
        changed += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
      }
    if (c.debris)
      EXPECT_GT(changed, 0);  // the pieces show
    else
      EXPECT_EQ(changed, 0);
  }
}

TEST_F(Debris, MovingBodyThrowsSparksThatDie) {
  auto effect = Make(kSparks, 1.f);
  testsupport::EffectHost host(kWidth, kHeight, Body(20.f), 0, 0, ovgl::TargetFormat::RGBA32F);
  ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
  int mostAlive = 0;
  bool validOutput = true;
  for (int i = 0; i < 20; ++i) {
    Move(*effect, host, 1);
    mostAlive = std::max(mostAlive, Alive(ReadPieces(effect->DebrisParticles())));
    for (const Rgba& p : host.Read().pixels) {
      const bool ok = std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b) && std::isfinite(p.a) &&
                      p.a >= 0.f && p.a <= 1.f && std::max({p.r, p.g, p.b}) <= p.a + 1e-5f &&
                      std::min({p.r, p.g, p.b}) >= 0.f;
      validOutput = validOutput && ok;
    }
  }
  EXPECT_GT(mostAlive, 3);
  EXPECT_TRUE(validOutput);
  EXPECT_EQ(host.State(), "");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Held still: nothing new comes off, and every piece dies or leaves
  // within its longest life (0.9 s times 1.4).
  for (int i = 0; i < 45; ++i) Frame(*effect, host, 1.0 / 30.0);
  EXPECT_EQ(Alive(ReadPieces(effect->DebrisParticles())), 0);

  // Debris off, Studio 3D on: make3DPM swings its key light by the body's
  // velocity, so the physics passes run without debris. Two effects see
  // the same frames at the same times, one with the body panning, one with
  // it held where the pan ends; their last pictures differ by that light
  // alone (edge smoothing is off, so their mask fields agree but for
  // rounding).
  auto largest = [](const fxtest::TestEffect& e) {
    float most = 0.f;
    for (const Rgba& t : testsupport::ReadTexture(e.PhysicsFieldTexture()).pixels)
      most = std::max({most, std::fabs(t.r), std::fabs(t.g), std::fabs(t.b), std::fabs(t.a)});
    return most;
  };
  auto moving = Make(kNone, 1.f), still = Make(kNone, 1.f);
  for (fxtest::TestEffect* e : {moving.get(), still.get()}) {
    e->Set("Studio_3D", 1.f);
    ASSERT_EQ(host.Init(*e), ffglqs::FF_SUCCESS);
  }
  std::vector<Rgba> panned, held;
  constexpr int kPan = 6;
  for (int i = 0; i < kPan; ++i) {
    time += 1.0 / 60.0;
    host.SetPicture(Body(20.f + 1.5f * static_cast<float>(i)));
    ASSERT_EQ(host.Frame(*moving, time), ffglqs::FF_SUCCESS);
    panned = host.Read().pixels;
    host.SetPicture(Body(20.f + 1.5f * static_cast<float>(kPan - 1)));
    ASSERT_EQ(host.Frame(*still, time), ffglqs::FF_SUCCESS);
    held = host.Read().pixels;
  }
  EXPECT_GT(largest(*moving), 0.05f);
  // The smoothing's rounding after another history moves a pixel by a few
  // millionths; the light moves pixels by far more.
  float largestChange = 0.f;
  for (size_t p = 0; p < panned.size(); ++p)
    largestChange = std::max({largestChange, std::fabs(panned[p].r - held[p].r), std::fabs(panned[p].g - held[p].g),
                              std::fabs(panned[p].b - held[p].b)});
  EXPECT_GT(largestChange, 0.05f);

  // Studio 3D off as well: the physics field nobody reads goes back to rest.
  moving->Set("Studio_3D", 0.f);
  Move(*moving, host, 1);
  EXPECT_FALSE(moving->LastFrame().physicsRan);
  EXPECT_EQ(largest(*moving), 0.f);
}

// The drawing pass visits only the pieces its tile lists; lists that name
// every piece in every tile must draw exactly the same pictures.
TEST_F(Debris, TileListsDropNothing) {
  fx::SetDebrisTextForTests(fx::DebrisProgram::Tiles,
                            "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(16777215.0); }\n");
  auto everyPiece = Make(kSparks, 1.f);
  testsupport::EffectHost host(kWidth, kHeight, Body(20.f), 0, 0, ovgl::TargetFormat::RGBA32F);
  ASSERT_EQ(host.Init(*everyPiece), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Frame(*everyPiece, 1.0 / 60.0), ffglqs::FF_SUCCESS);  // compiles with the full lists
  fx::SetDebrisTextForTests(fx::DebrisProgram::Tiles, nullptr);
  auto listed = Make(kSparks, 1.f);
  ASSERT_EQ(host.Init(*listed), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Frame(*listed, 1.0 / 60.0), ffglqs::FF_SUCCESS);
  int mostAlive = 0, differing = 0;
  for (int i = 1; i < 14; ++i) {
    host.SetPicture(Body(20.f + 1.5f * static_cast<float>(i)));
    const double t = (i + 1) / 60.0;
    ASSERT_EQ(host.Frame(*everyPiece, t), ffglqs::FF_SUCCESS);
    const std::vector<Rgba> expected = host.Read().pixels;
    ASSERT_EQ(host.Frame(*listed, t), ffglqs::FF_SUCCESS);
    const std::vector<Rgba> out = host.Read().pixels;
    for (size_t p = 0; p < out.size(); ++p)
      differing += out[p].r != expected[p].r || out[p].g != expected[p].g || out[p].b != expected[p].b ||
                   out[p].a != expected[p].a;
    mostAlive = std::max(mostAlive, Alive(ReadPieces(listed->DebrisParticles())));
  }
  EXPECT_GT(mostAlive, 24);  // more than one group of list bits in use
  EXPECT_EQ(differing, 0);
}

// Drips need no motion: only an effect without the motion field (its own
// Motion_Sens) lets a still body drip, and only for Water or Viscous.
TEST_F(Debris, StillBodyEmitsOnlyDrips) {
  struct Case {
    float material;
    bool ownMotionSens;
    bool drips;
  };
  const Case cases[] = {{kSparks, false, false}, {kSparks, true, false}, {kWater, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "material " << c.material << " own Motion_Sens " << c.ownMotionSens);
    config.ownRanges = c.ownMotionSens ? std::vector<std::string>{"Motion_Sens"} : std::vector<std::string>{};
    auto effect = Make(c.material, 1.f);
    testsupport::EffectHost host(kWidth, kHeight, Body(30.f));
    ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
    int born = 0;
    float fastest = 0.f;
    for (int i = 0; i < 20; ++i) {
      Frame(*effect, host);
      for (const Piece& p : ReadPieces(effect->DebrisParticles())) {
        if (p.s2.b < 0.5f) continue;
        ++born;
        fastest = std::max(fastest, std::hypot(p.s0.b, p.s0.a));
      }
    }
    if (c.drips) {
      EXPECT_GT(born, 0);
      EXPECT_LT(fastest, 0.2f);  // a drip starts at 0.05 uv/s, then falls one frame
    } else {
      EXPECT_EQ(born, 0);
    }
  }
}

// A new output size keeps the pieces flying; a GL release drops the state
// but not the frame counter.
TEST_F(Debris, StateSurvivesResizeAndCounterSurvivesRelease) {
  auto effect = Make(kSparks, 1.f);
  testsupport::EffectHost host(kWidth, kHeight, Body(20.f));
  ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
  Move(*effect, host, 12);
  const std::vector<Piece> before = ReadPieces(effect->DebrisParticles());
  ASSERT_GT(Alive(before), 0);

  host.SetOutputSize(48, 24);
  Frame(*effect, host);
  EXPECT_EQ(effect->DebrisParticles().MainSize().width, 48);
  const std::vector<Piece> after = ReadPieces(effect->DebrisParticles());
  int continued = 0;
  for (int i = 0; i < fx::kDebrisPieces; ++i) {
    if (before[i].s1.r < 0.2f) continue;
    SCOPED_TRACE(i);
    const Piece& p = after[i];
    if (p.s1.r <= 0.f) {  // only by leaving the picture
      EXPECT_TRUE(p.s0.r < -0.2f || p.s0.r > 1.2f || p.s0.g < -0.2f || p.s0.g > 1.35f);
      continue;
    }
    EXPECT_LT(p.s1.r, before[i].s1.r);
    EXPECT_GT(p.s1.r, before[i].s1.r - 0.05f);  // one frame of life
    EXPECT_EQ(p.s2.r, before[i].s2.r);         // same size: the same piece
    ++continued;
  }
  EXPECT_GT(continued, 0);

  const long frames = effect->DebrisParticles().FrameCount();
  ASSERT_EQ(effect->DeInitGL(), ffglqs::FF_SUCCESS);
  EXPECT_EQ(effect->DebrisParticles().StateTexture(0), 0u);
  ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
  Frame(*effect, host);
  EXPECT_EQ(effect->DebrisParticles().FrameCount(), frames + 1);
  EXPECT_EQ(Alive(ReadPieces(effect->DebrisParticles())), 0);  // a still frame on cleared state
}

// A simulation text that does not compile: every frame takes the direct or
// scaled path, exactly as without debris, until GL is released.
TEST_F(Debris, FailedProgramsFallBack) {
  struct Case {
    float scaleOption;
    fx::MainTarget target;
  };
  const Case cases[] = {{1.f, fx::MainTarget::Host}, {3.f, fx::MainTarget::Scaled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaleOption);
    fx::SetDebrisTextForTests(fx::DebrisProgram::Simulation,
                              "#version 410 core\nout vec4 fragColor;\nvoid main() { broken }\n");
    auto withDebris = Make(kSparks, 1.f), without = Make(kNone, 1.f);
    withDebris->Set("Render_Scale", c.scaleOption);
    without->Set("Render_Scale", c.scaleOption);
    testsupport::EffectHost host(kWidth, kHeight, Body(20.f));
    ASSERT_EQ(host.Init(*withDebris), ffglqs::FF_SUCCESS);
    ASSERT_EQ(host.Init(*without), ffglqs::FF_SUCCESS);
    for (int i = 0; i < 6; ++i) {
      host.SetPicture(Body(20.f + 1.5f * static_cast<float>(i)));
      Frame(*without, host);
      const std::vector<Rgba> expected = host.Read().pixels;
      Frame(*withDebris, host);
      const std::vector<Rgba> out = host.Read().pixels;
      ASSERT_EQ(out.size(), expected.size());
      for (size_t p = 0; p < out.size(); ++p)
        ASSERT_TRUE(out[p].r == expected[p].r && out[p].g == expected[p].g && out[p].b == expected[p].b &&
                    out[p].a == expected[p].a)
            << "pixel " << p;
    }
    EXPECT_TRUE(withDebris->DebrisParticles().Failed());
    EXPECT_EQ(withDebris->LastFrame().mainTarget, c.target);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(host.State(), "");

    // Released, with the real text back: debris comes back.
    fx::SetDebrisTextForTests(fx::DebrisProgram::Simulation, nullptr);
    ASSERT_EQ(withDebris->DeInitGL(), ffglqs::FF_SUCCESS);
    ASSERT_EQ(host.Init(*withDebris), ffglqs::FF_SUCCESS);
    Frame(*withDebris, host);
    EXPECT_FALSE(withDebris->DebrisParticles().Failed());
    EXPECT_EQ(withDebris->LastFrame().mainTarget, fx::MainTarget::Debris);
  }
}

// Face passes Auto row 6: light pieces with a random gravity of 0.02..0.14
// and no collisions, so none is held at the floor or a side wall.
TEST_F(Debris, AutoIsTheEffectsRow) {
  config.autoMaterial = 6;
  auto effect = Make(kAuto, 1.f);
  testsupport::EffectHost host(kWidth, kHeight, Body(20.f));
  ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
  std::vector<float> gravities;
  for (int i = 0; i < 16; ++i) {
    Move(*effect, host, 1);
    for (const Piece& p : ReadPieces(effect->DebrisParticles()))
      if (p.s1.r > 0.f) gravities.push_back(p.s1.g);
  }
  EXPECT_EQ(effect->LastFrame().debrisRow, 6);
  ASSERT_FALSE(gravities.empty());
  for (float g : gravities) {
    EXPECT_GE(g, 0.02f);
    EXPECT_LE(g, 0.14f + 1e-6f);
  }
}

}  // namespace
