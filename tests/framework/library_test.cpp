// The common library and the safe-math block evaluated in a real GL
// context: a probe effect writes one function result per pixel into a float
// host framebuffer, compared with the values the formulas give on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect_host.h"
#include "shared_context.h"
#include "test_effect.h"

namespace {

using testsupport::Rgba;

// Stays in 0 to 1 for negative input too: -0.25 gives 0.75. Hash22 is probed with a negative y, so
// this matters.
float Fract(float x) { return x - std::floor(x); }

// The library's hashes, written out on the CPU with the same float steps.
float Hash11(float p) {
  p = Fract(p * 0.1031f);
  p *= p + 33.33f;
  p *= p + p;
  return Fract(p);
}
struct V3 {
  float x, y, z;
};
// px feeds the first and third components, py the second. The flag picks the order of the dot
// product's partner, yxz for Hash32 and yzx for the others; the same sum d is then added to each
// component.
V3 HashSeed(float px, float py, V3 k, bool yxz) {
  V3 q{Fract(px * k.x), Fract(py * k.y), Fract(px * k.z)};
  const V3 s = yxz ? V3{q.y, q.x, q.z} : V3{q.y, q.z, q.x};
  const float d = q.x * (s.x + 33.33f) + q.y * (s.y + 33.33f) + q.z * (s.z + 33.33f);
  return {q.x + d, q.y + d, q.z + d};
}
float Hash21(float px, float py) {
  const V3 q = HashSeed(px, py, {0.1031f, 0.1031f, 0.1031f}, false);
  return Fract((q.x + q.y) * q.z);
}
V3 Hash22(float px, float py) {
  const V3 q = HashSeed(px, py, {0.1031f, 0.1030f, 0.0973f}, false);
  return {Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y), 0.f};
}
V3 Hash32(float px, float py) {
  const V3 q = HashSeed(px, py, {0.1031f, 0.1030f, 0.0973f}, true);
  return {Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y), Fract((q.y + q.z) * q.x)};
}
// Blends the hashes of the four cell corners with smoothed weights. At (2.5, 7.25) the fractions
// 0.5 and 0.25 become weights 0.5 and 0.15625.
float ValueNoise(float px, float py) {
  const float ix = std::floor(px), iy = std::floor(py);
  const float fx = px - ix, fy = py - iy;
  const float ux = fx * fx * (3.f - 2.f * fx), uy = fy * fy * (3.f - 2.f * fy);
  const float a = Hash21(ix, iy), b = Hash21(ix + 1, iy), c = Hash21(ix, iy + 1), d = Hash21(ix + 1, iy + 1);
  const float bottom = a + (b - a) * ux, top = c + (d - c) * ux;
  return bottom + (top - bottom) * uy;
}

// One probe per output pixel (x = index). The host picture is opaque
// orange on its left half and fully transparent on its right half.
const char* kProbeSource = R"(
vec4 probe(int i) {
  float nan = inversesqrt(-resolution.x);   // NaN at run time, not folded away
  float inf = exp(resolution.x * 1000.0);
  if (i == 0) return safePM(vec4(2.0, 0.5, -1.0, 0.8));
  if (i == 1) return safePM(vec4(nan, 0.5, 0.5, 1.0));
  if (i == 2) return safePM(vec4(0.2, inf, 0.2, 1.0));
  if (i == 3) return over(vec4(0.2, 0.3, 0.4, 1.0), vec4(0.9));
  if (i == 4) return over(vec4(0.0), vec4(0.1, 0.2, 0.3, 0.4));
  if (i == 5) return over(vec4(0.25, 0.0, 0.0, 0.5), vec4(0.0, 0.5, 0.0, 0.5));
  if (i == 6) return vec4(smoothstep(0.5, 0.5, 0.49), smoothstep(0.5, 0.5, 0.5), smoothstep(1.0, 0.0, 0.25),
                          smoothstep(0.2, 0.6, 0.4));
  if (i == 7) return vec4(normalize(vec3(0.0)), normalize(vec4(0.0)).x);
  if (i == 8) return vec4(normalize(vec2(0.0)), normalize(vec2(3.0, 4.0)));
  if (i == 9) return vec4(pow(-1.0, 2.0), pow(0.0, 0.6), sqrt(-4.0), atan(0.0, 0.0));
  if (i == 10) return vec4(log(0.0), log2(-1.0), atan(1.0, 1.0), inversesqrt(4.0));
  if (i == 11) return vec4(hex(0xff1a1a), 1.0);
  if (i == 12) return vec4(toUV(toP(vec2(0.3, 0.7))), PX(), ASPECT());
  if (i == 13) return vec4(hash11(3.7), hash21(vec2(3.7, 12.1)), hash22(vec2(5.5, -2.25)));
  if (i == 14) return vec4(hash32(vec2(17.3, 4.9)), vnoise(vec2(2.5, 7.25)));
  if (i == 15) return vec4(srcRGB(vec2(0.9, 0.5)), srcPM(vec2(0.1, 0.5)).r);
  if (i == 16) return vec4(maskAt(vec2(0.9, 0.5)), maskAt(vec2(0.1, 0.5)), brandW(0), brandL(0, vec2(0.5), vec2(0.0), 1.0));
  if (i == 17) return brandScreen(vec4(0.1, 0.2, 0.3, 0.4), vec2(0.5)) + brandLogoBeside(vec2(0.5), vec2(0.5), 0.1);
  if (i == 18) return vec4(smoothstep(vec2(0.0), vec2(1.0), vec2(0.5, 2.0)), smoothstep(0.0, 1.0, vec2(-1.0, 0.25)));
  if (i == 19) return outPM(vec3(2.0, 0.5, -1.0), 0.5);
  if (i == 20) return vec4(rot2(PI / 2.0) * vec2(1.0, 0.0), grad4(0.5, vec3(0.0), vec3(1.0), vec3(2.0), vec3(3.0)).x, fbm2(vec2(1.3, 2.7)));
  return vec4(-1.0);
}
void main() { fragColor = probe(int(gl_FragCoord.x)); }
)";

// Must match the indices probe() handles, 0 to 20. It is also the output width, so a larger value
// would reach the vec4(-1.0) fallback.
constexpr int kProbes = 21;

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
  }
};

// Draws all probes in one frame, one per column of a single-row target, then checks each column.
// The target is float because many results, such as the logarithms, lie outside 0 to 1.
TEST_F(Library, FunctionsMatchTheirFormulas) {
  fxtest::EffectConfig config;
  config.source = kProbeSource;
  config.brand = true;
  fxtest::TestEffect effect(config);
  ASSERT_TRUE(effect.Set("Scope", 0.f));  // Full Frame: maskAt is 1 whatever Mask_Source says
  ASSERT_TRUE(effect.Set("Mask_Source", 1.f));
  testsupport::EffectHost host(
      16, 16, [](int x, int) { return x < 8 ? Rgba{1.f, 0.6f, 0.2f, 1.f} : Rgba{0.f, 0.f, 0.f, 0.f}; }, 0, 0,
      ovgl::TargetFormat::RGBA32F);
  host.SetOutputSize(kProbes, 1);
  host.Bind();
  // The plug-in viewport is a 1080-line output; the GL viewport holds the probes.
  ASSERT_EQ(effect.InitGL({0, 0, 1920, 1080}), ffglqs::FF_SUCCESS);
  ASSERT_EQ(host.Frame(effect, 0.0), ffglqs::FF_SUCCESS);
  const std::vector<Rgba> out = host.Read().pixels;
  // EXPECT_NEAR also fails on NaN, so a NaN leaking out of the shader is caught in any channel.
  auto expect = [&](int i, Rgba e, float tolerance = 1e-5f) {
    const Rgba& g = out[static_cast<size_t>(i)];
    EXPECT_NEAR(g.r, e.r, tolerance) << "probe " << i;
    EXPECT_NEAR(g.g, e.g, tolerance) << "probe " << i;
    EXPECT_NEAR(g.b, e.b, tolerance) << "probe " << i;
    EXPECT_NEAR(g.a, e.a, tolerance) << "probe " << i;
  };
  // Colour is limited to the range from 0 to alpha: 2.0 drops to 0.8 and -1.0 rises to 0.
  expect(0, {0.8f, 0.5f, 0.f, 0.8f});
  // One NaN or infinite channel, here and in the next probe, blanks the whole pixel, alpha
  // included.
  expect(1, {0, 0, 0, 0});
  expect(2, {0, 0, 0, 0});
  expect(3, {0.2f, 0.3f, 0.4f, 1.f});
  expect(4, {0.1f, 0.2f, 0.3f, 0.4f});
  // Premultiplied blend, first argument in front: green is 0 + 0.5 * (1 - 0.5) = 0.25, alpha 0.5 +
  // 0.5 * 0.5 = 0.75.
  expect(5, {0.25f, 0.25f, 0.f, 0.75f});
  // Equal edges act as a step that is already 1 at the edge. Reversed edges work too: t = (0.25 -
  // 1) / (0 - 1) = 0.75, which smooths to 0.84375.
  expect(6, {0.f, 1.f, 0.84375f, 0.5f});
  // A zero vec3 normalises to (0, 0, 1), not to NaN; the zero vec2 in the next probe gives (0, 0).
  expect(7, {0.f, 0.f, 1.f, 0.f});
  expect(8, {0.f, 0.f, 0.6f, 0.8f});
  // Green is compared with itself, which leaves its value to the two range checks below.
  expect(9, {0.f, out[9].g, 0.f, 0.f});
  EXPECT_GT(out[9].g, 0.f) << "pow(0, 0.6) is tiny, not zero or NaN";
  EXPECT_LT(out[9].g, 1e-10f);
  // Logarithms of zero or less are taken at 1e-30, giving about -69.1 and -99.7; values this large
  // need the wider tolerance.
  expect(10, {std::log(1e-30f), std::log2(1e-30f), 0.785398f, 0.5f}, 1e-3f);
  expect(11, {1.f, 26.f / 255.f, 26.f / 255.f, 1.f});
  // The pixel size and aspect come from the 1920 x 1080 passed to InitGL, not from the 21 x 1
  // target.
  expect(12, {0.3f, 0.7f, 1.f / 1080.f, 1920.f / 1080.f}, 1e-6f);
  const V3 h22 = Hash22(5.5f, -2.25f), h32 = Hash32(17.3f, 4.9f);
  // The hashes take the fraction of large products, about 2361 for this Hash21, where neighbouring
  // floats are 0.00024 apart. Small rounding differences between GPU and CPU therefore show up in
  // the result.
  expect(13, {Hash11(3.7f), Hash21(3.7f, 12.1f), h22.x, h22.y}, 2e-3f);
  expect(14, {h32.x, h32.y, h32.z, ValueNoise(2.5f, 7.25f)}, 2e-3f);
  // u = 0.9 falls in the transparent half and gives black; u = 0.1 falls in the orange half, whose
  // red is 1.
  expect(15, {0.f, 0.f, 0.f, 1.f}, 2e-3f);
  // The mask is 1 even at u = 0.9, where the picture is transparent, so the source was indeed
  // ignored.
  expect(16, {1.f, 1.f, 0.f, 0.f});
  expect(17, {0.1f, 0.2f, 0.3f, 0.4f});
  expect(18, {0.5f, 1.f, 0.f, 0.15625f});
  // 2.0 ends at the alpha of 0.5, 0.5 is halved to 0.25, and -1.0 ends at 0.
  expect(19, {0.5f, 0.25f, 0.f, 0.5f});
  // A quarter turn takes (1, 0) to (0, 1), and halfway along stops 0 to 3 is 1.5. fbm2 has no CPU
  // copy here, so it is only checked to lie strictly between 0 and 1.
  expect(20, {0.f, 1.f, 1.5f, out[20].a}, 1e-5f);
  EXPECT_GT(out[20].a, 0.f);
  EXPECT_LT(out[20].a, 1.f);
  EXPECT_EQ(effect.DeInitGL(), ffglqs::FF_SUCCESS);
}

}  // namespace
