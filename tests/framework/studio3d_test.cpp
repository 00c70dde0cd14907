// Studio 3D in the wrapper main: off at 0.001 and below, and above it a lit
// relief that changes the picture and stays valid premultiplied colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "effect_host.h"
#include "shared_context.h"
#include "test_effect.h"

namespace {

using testsupport::Rgba;

// A fatal failure in SetUp makes gtest skip the test body, so no GL call runs without a context.
class Studio3D : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
};

// An opaque figure on a transparent background, as a keyer hands it over.
Rgba Figure(int x, int y) {
  // An oval centred on (32, 24) in the 64 x 48 picture, with half-axes of 14 and 18 pixels, so a
  // transparent margin is left on each side. In row 24, x = 18 gives dx = -1 and is still inside,
  // while x = 17 gives a sum of about 1.15 and is transparent.
  const float dx = (x - 32) / 14.f, dy = (y - 24) / 18.f;
  if (dx * dx + dy * dy > 1.f) return {0.f, 0.f, 0.f, 0.f};
  // Green climbs by 0.01 a row and starts again after eight rows. That is about 2.5 steps of
  // 1/255, so neighbouring rows stay apart after rounding to 8 bits and a shifted row shows up in
  // the green check.
  return {0.8f, 0.45f + 0.01f * (y % 8), 0.3f, 1.f};
}

bool ValidPremultiplied(const Rgba& p) {
  for (float v : {p.r, p.g, p.b, p.a})
    if (!std::isfinite(v) || v < 0.f || v > 1.f) return false;
  // Premultiplied colour may not exceed its alpha. The slack of 1e-6 allows for float rounding
  // here, while the 0 to 1 range above has none.
  return p.r <= p.a + 1e-6f && p.g <= p.a + 1e-6f && p.b <= p.a + 1e-6f;
}

TEST_F(Studio3D, OffAtOneThousandthAndAValidReliefAbove) {
  fxtest::EffectConfig config;
  config.scopePreset = 0;  // person keyed by alpha
  fxtest::TestEffect effect(config);
  // A float target keeps values below 0 or above 1, which an 8-bit one would clamp before
  // ValidPremultiplied could see them. It also keeps the tiny change expected at 0.002.
  testsupport::EffectHost host(64, 48, Figure, 0, 0, ovgl::TargetFormat::RGBA32F);
  ASSERT_TRUE(effect.Set("Edge_Smooth", 0.f));
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);

  // Drawn before Studio_3D is set. This picture is the baseline for both loops below, so it is
  // first checked against the input itself.
  ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
  const std::vector<Rgba> plain = host.Read().pixels;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgba& p = plain[static_cast<size_t>(y) * 64 + x];
      const Rgba in = Figure(x, y);
      // The output is float, but the input's green is expected in steps of 1/255: in row 24, 0.45
      // * 255 = 114.75 rounds to 115, so 0.45098 is expected.
      ASSERT_NEAR(p.g, std::round(in.g * 255.f) / 255.f, 1e-6) << x << "," << y;
      ASSERT_EQ(p.a, in.a) << x << "," << y;
    }

  // The limit itself and a value below it must both leave the picture exactly as it was, hence
  // equality without a tolerance, even though the frame time has moved on from the baseline's.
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
    // The mean over 3072 pixels of the four channels' summed differences. At 0.5 and 1 the total
    // must pass 153.6, a plainly visible relief; at 0.002 about 0.03 is enough to show that it has
    // switched on.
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
  // Columns in the transparent left half, the nearest two pixels short of the opaque part that
  // starts at x = 16. Equal alpha in the three is what makes the shadow uniform.
  for (int x : {2, 8, 13}) {
    const Rgba p = host.At(x, 8);
    EXPECT_NEAR(p.a, 0.63f, 1e-3) << x;  // min(0.9 * 0.7 * Studio_3D, 0.9)
    // Red stays 0 while alpha rises to 0.63, so the shadow adds coverage but no red light.
    EXPECT_EQ(p.r, 0.f) << x;
  }
  EXPECT_NEAR(host.At(28, 8).a, 1.f, 1e-6);
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

// The tube skips its noise where the lumps cannot lift it into view; the
// result must be what the tube computed with the noise everywhere, bit for
// bit: the tube before that change is kept here as the reference and drawn
// beside the library's over the same fields, for person and Full Frame
// scope, widths and lumps of either sign, at several times.
const char* const kTubeBefore = R"(
vec4 rimTube3Before(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy) {
  if (width <= 0.001) return vec4(0.0);
  float hw = 0.05 + 0.14 * width;
  float cb = 0.5 + 0.2 * inset;
  vec2 pp = uv * vec2(resolution.x / max(resolution.y, 1.0), 1.0);
  vec2 drift = 100.0 * vec2(1.0 - cos(0.001 * time), sin(0.001 * time));
  float nz = 1.2 * lumpy * (fbm2(7.0 * pp + drift) - 0.5);
  float b = field(uv).b;
  float w = 1.0 - abs(b - cb) / hw + nz;
  if (w <= 0.0) return vec4(0.0);
  vec2 e = 1.5 * fieldTexel;
  float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
  float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);
  float prof = sqrt(clamp(w, 0.0, 1.0));
  vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + 0.6 * vec2(nz, nz), 1.0));
  vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
  float df = max(dot(N, Ld), 0.0);
  float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
  float fr = (1.0 - N.z) * (1.0 - N.z);
  vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + 0.35 * c1 * fr;
  float al = smoothstep(0.0, 0.15, w);
  return vec4(col * al, al);
}
)";

// Both shaders carry the reference function's text and differ only in the name of the tube they
// call, so a difference in the pictures comes from the tube. Lumps runs from 0 to 1 as a parameter
// and is stretched to -1 to 1.5 to reach lumps of either sign.
std::string TubeSource(const char* tube) {
  return std::string(kTubeBefore) +
         "void main()\n{\n  vec2 uv = i_uv / maxUV;\n  vec3 tint = vec3(0.8, 0.5, 0.3);\n"
         "  fragColor = " + tube + "(uv, Width, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35,\n"
         "                       mix(-1.0, 1.5, Lumps));\n}\n";
}

TEST_F(Studio3D, TubeSkipsItsNoiseOnlyWhereItIsAbsent) {
  for (int scope : {0, 2}) {
    SCOPED_TRACE(scope);
    fxtest::EffectConfig config;
    config.scopePreset = scope;
    config.ownRanges = {"Width", "Lumps"};
    config.source = TubeSource("rimTube3Before");
    fxtest::TestEffect before(config);
    config.source = TubeSource("rimTube3");
    fxtest::TestEffect after(config);
    testsupport::EffectHost host(64, 48, Figure, 0, 0, ovgl::TargetFormat::RGBA32F);
    for (fxtest::TestEffect* effect : {&before, &after}) {
      ASSERT_TRUE(effect->Set("Edge_Smooth", 0.f));
      ASSERT_EQ(host.Init(*effect), ffglqs::FF_SUCCESS);
    }
    int drawn = 0, frame = 0;
    for (float width : {0.2f, 0.6f, 1.f}) {
      for (float lumps : {0.f, 0.62f, 1.f}) {  // lumpy -1, 0.55, 1.5
        SCOPED_TRACE(std::to_string(width) + " " + std::to_string(lumps));
        for (fxtest::TestEffect* effect : {&before, &after}) {
          ASSERT_TRUE(effect->Set("Width", width));
          ASSERT_TRUE(effect->Set("Lumps", lumps));
        }
        // Both effects get the same time, since the noise drifts with it. The nine frames run from
        // 0 to 296 in steps of 37; at 296 the reference's drift is about (4.35, 29.17), so the
        // noise is sampled in well separated places.
        const double time = 37.0 * frame++;
        ASSERT_EQ(host.Frame(before, time), ffglqs::FF_SUCCESS);
        // Both effects draw into the one host framebuffer, so this picture has to be read before
        // the second effect's frame replaces it.
        const std::vector<Rgba> expected = host.Read().pixels;
        ASSERT_EQ(host.Frame(after, time), ffglqs::FF_SUCCESS);
        const std::vector<Rgba> got = host.Read().pixels;
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
          // Compares bytes because == would accept -0 for 0 and reject a NaN that matches its
          // reference.
          ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(Rgba)), 0)
              << i << ": " << got[i].a << " against " << expected[i].a;
          drawn += expected[i].a > 0.f;
        }
      }
    }
    // The tube was drawn along the outline (person scope only: Full Frame has none).
    if (scope == 0) {
      // The count adds up covered pixels over the nine frames of one scope. Without it, two empty
      // pictures would compare equal and the test would pass without having drawn a tube.
      EXPECT_GT(drawn, 100);
    }
  }
}

}  // namespace
