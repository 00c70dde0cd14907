// "Surveillance" and "Crowd Color", the box overlay look, drawn by the real
// face shader in a GL 4.1 core context for faces placed through the per-face
// uniforms: the palette tint and the crowd grey, the hex id and score of a
// known face, the scan line's height at a given age, Face_Pop, scanlines,
// and the font label's sway, zoom and glitches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "face_fixtures.h"
#include "face_shader_rig.h"
#include "picture.h"
#include "plugin/core/looks.h"

namespace testsupport {
namespace {

using visagrid::FaceTrack;

constexpr float kSurveillance = visagrid::kLookSurveillance;
constexpr float kCrowd = visagrid::kLookCrowdColor;

struct Colour {
  float r, g, b;
};
Colour Hex(int v) { return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f}; }
Colour Mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Colour Scaled(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
float Luma(Colour c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The four palettes as published: tint dark, tint light, accent, label text.
const int kPalettes[4][4] = {
    {0x080606, 0xd8cccc, 0xff1a1a, 0x140000},
    {0x001405, 0x6aff8a, 0x19ff4a, 0x001405},
    {0x00101a, 0x7fe8ff, 0x00d0ff, 0x00101a},
    {0x0a0a0a, 0xf0f0f0, 0xffffff, 0x0a0a0a},
};

// Every moving or extra part off: the look is the tint and the boxes only.
Scene Quiet(float style, int width = 256, int height = 256) {
  Scene s;
  s.width = width;
  s.height = height;
  s.params = {{"Style", style}, {"Tint", 0.0f},      {"Grain", 0.0f},     {"Scan", 0.0f},      {"Scanlines", 0.0f},
              {"Face_Pop", 0.0f}, {"Labels", 0.0f}, {"Text_Sway", 0.0f}, {"Text_Zoom", 0.0f}, {"Text_Noise", 0.0f}};
  return s;
}

// A face whose box edges fall on pixel edges of a 256-pixel-high frame.
FaceTrack SquareFace(int32_t id = 1) {
  return MakeFace({0.25f, 0.25f, 0.625f, 0.625f}, {0.35f, 0.5f, 0.525f, 0.5f}, id);
}

void ExpectColour(const Rgba& got, Colour want, float alpha, const std::string& what) {
  EXPECT_NEAR(got.r, want.r * alpha, 2e-4f) << what;
  EXPECT_NEAR(got.g, want.g * alpha, 2e-4f) << what;
  EXPECT_NEAR(got.b, want.b * alpha, 2e-4f) << what;
  EXPECT_NEAR(got.a, alpha, 2e-4f) << what;
}

// --- Tint and palettes --------------------------------------------------------

TEST(BoxOverlayLook, TintRampsEachPaletteAndCrowdColorGoesGrey) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  struct Case {
    const char* name;
    float style;
    int palette;
    float tint;
    Colour source;
    float alpha;
    Colour want;
  };
  auto ramp = [](int p, Colour c) {
    const float t = std::fmin(std::fmax(1.1f * Luma(c), 0.0f), 1.0f);
    return Mix(Hex(kPalettes[p][0]), Hex(kPalettes[p][1]), t);
  };
  const Colour grey50{0.5f, 0.5f, 0.5f}, warm{0.8f, 0.4f, 0.1f}, white{1, 1, 1}, dark{0.1f, 0.1f, 0.1f};
  const Case cases[] = {
      {"red ramp", kSurveillance, 0, 1.0f, grey50, 1.0f, ramp(0, grey50)},
      {"green ramp", kSurveillance, 1, 1.0f, warm, 1.0f, ramp(1, warm)},
      {"cyan half tint", kSurveillance, 2, 0.5f, warm, 1.0f, Mix(warm, ramp(2, warm), 0.5f)},
      {"mono clamped at light", kSurveillance, 3, 1.0f, white, 1.0f, Hex(kPalettes[3][1])},
      {"red over half alpha", kSurveillance, 0, 1.0f, warm, 0.5f, ramp(0, warm)},
      {"no tint", kSurveillance, 1, 0.0f, warm, 1.0f, warm},
      // Grey (L - 0.5) * 1.25 + 0.5, whatever the palette.
      {"crowd bright", kCrowd, 1, 1.0f, warm, 1.0f, Scaled(white, (Luma(warm) - 0.5f) * 1.25f + 0.5f)},
      {"crowd clamped black", kCrowd, 0, 1.0f, dark, 1.0f, Colour{0, 0, 0}},
      {"crowd half tint", kCrowd, 2, 0.5f, warm, 1.0f,
       Mix(warm, Scaled(white, (Luma(warm) - 0.5f) * 1.25f + 0.5f), 0.5f)},
  };
  for (const Case& c : cases) {
    Scene s = Quiet(c.style, 16, 16);
    s.params["Palette"] = static_cast<float>(c.palette);
    s.params["Tint"] = c.tint;
    const Picture out = SharedRig().Render(Solid(16, 16, c.source.r, c.source.g, c.source.b, c.alpha), s);
    ASSERT_EQ(out.width, 16) << c.name;
    ExpectColour(out.At(3, 5), c.want, c.alpha, c.name);
    ExpectColour(out.At(12, 10), c.want, c.alpha, c.name);
  }
}

TEST(BoxOverlayLook, OutlineAndBracketsInTheAccentOfEveryPalette) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  // Line_Width 2: the outline is pixels 64 and 65 inside the box's left edge
  // (x 64), the bracket 6 pixels outside it near the corners, the box 96
// pixels high.
  for (float style : {kSurveillance, kCrowd}) {
    for (int p = 0; p < 4; ++p) {
      Scene s = Quiet(style);
      s.params["Palette"] = static_cast<float>(p);
      s.params["Line_Width"] = 2.0f;
      s.faces.push_back(SquareFace());
      const Picture out = SharedRig().Render(Solid(256, 256, 0.5f, 0.5f, 0.5f, 1.0f), s);
      ASSERT_EQ(out.width, 256);
      const std::string what = "style " + std::to_string(int(style)) + " palette " + std::to_string(p);
      const Colour accent = Hex(kPalettes[p][2]);
      ExpectColour(out.At(64, 120), accent, 1.0f, what + " outline");
      ExpectColour(out.At(65, 120), accent, 1.0f, what + " outline");
      ExpectColour(out.At(66, 120), Colour{0.5f, 0.5f, 0.5f}, 1.0f, what + " inside");
      ExpectColour(out.At(58, 66), accent, 1.0f, what + " bracket");
      // The arms reach 22 % of the box's shorter side (21.1 pixels) from the corner.
      ExpectColour(out.At(58, 84), accent, 1.0f, what + " bracket arm's end");
      ExpectColour(out.At(58, 86), Colour{0.5f, 0.5f, 0.5f}, 1.0f, what + " past the bracket arm");
      ExpectColour(out.At(57, 66), Colour{0.5f, 0.5f, 0.5f}, 1.0f, what + " beyond the bracket");
    }
  }
}

// --- Hex label ---------------------------------------------------------------

// The built-in font, top row first: 0-9 then A-F.
const char* const kGlyphRows[16][5] = {
    {".###.", "#..##", "#.#.#", "##..#", ".###."}, {"..#..", ".##..", "..#..", "..#..", ".###."},
    {"####.", "....#", ".###.", "#....", "#####"}, {"####.", "....#", "..##.", "....#", "####."},
    {"#..#.", "#..#.", "#####", "...#.", "...#."}, {"#####", "#....", "####.", "....#", "####."},
    {".###.", "#....", "####.", "#...#", ".###."}, {"#####", "....#", "...#.", "..#..", "..#.."},
    {".###.", "#...#", ".###.", "#...#", ".###."}, {".###.", "#...#", ".####", "....#", ".###."},
    {".###.", "#...#", "#####", "#...#", "#...#"}, {"####.", "#...#", "####.", "#...#", "####."},
    {".####", "#....", "#....", "#....", ".####"}, {"####.", "#...#", "#...#", "#...#", "####."},
    {"#####", "#....", "####.", "#....", "#####"}, {"#####", "#....", "####.", "#....", "#...."},
};

// The character whose bitmap the cell shows, ' ' for a blank cell, '?' for
// anything else.
char GlyphOf(const std::string& rows) {
  if (rows.find('#') == std::string::npos) return ' ';
  for (int g = 0; g < 16; ++g) {
    std::string want;
    for (const char* row : kGlyphRows[g]) want += row;
    if (want == rows) return "0123456789ABCDEF"[g];
  }
  return '?';
}

TEST(BoxOverlayLook, HexLabelShowsTheHashedIdAndTheScore) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  struct Case {
    int32_t id;
    float confidence;
    const char* text;  // four digits of the low 16 bits of id * 40503 + 7919, a gap, the score
  };
  const Case cases[] = {
      {1, 0.75f, "BD26 75"},
      {0, 0.07f, "1EEF 07"},      // a leading zero
      {70000, 1.0f, "FDFF 99"},  // the product wraps; the score stops at 99
      {255, 0.5f, "B7B8 50"},
  };
  constexpr int kSize = 512;
  for (const Case& c : cases) {
    Scene s = Quiet(kSurveillance, kSize, kSize);
    s.params["Labels"] = 1.0f;
    s.params["Label_Size"] = 3.0f;  // 48 pixels high: font cells 5 x 6 pixels
    s.params["Line_Width"] = 2.0f;
    FaceTrack face = MakeFace({0.2f, 0.3f, 0.5f, 0.6f}, {0.28f, 0.5f, 0.42f, 0.5f}, c.id);
    face.confidence = c.confidence;
    s.faces.push_back(face);
    const Picture out = SharedRig().Render(Solid(kSize, kSize, 0.5f, 0.5f, 0.5f, 1.0f), s);
    ASSERT_EQ(out.width, kSize);
    const double px = 1.0 / kSize, lw = 2 * px, lh = 48 * px, cw = 0.62 * lh;
    const double l0x = 0.2 - 3 * lw, l0y = 0.6 + 3 * lw;
    std::string text;
    for (int cell = 0; cell < 7; ++cell) {
      std::string rows;
      for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
          const double x = l0x + (0.3 + cell + (gx + 0.5) / 6.0) * cw;
          const double y = l0y + 0.08 * lh + ((5 - gy) + 0.5) / 7.0 * 0.84 * lh;
          const Rgba& p = out.At(static_cast<int>(x * kSize), static_cast<int>(y * kSize));
          // Dark digits on the accent bar.
          rows += p.r < 0.5f ? '#' : '.';
        }
      text += GlyphOf(rows);
    }
    EXPECT_EQ(text, c.text) << "id " << c.id;
    // The bar is the accent, the ink the palette's text colour.
    ExpectColour(out.At(static_cast<int>((l0x + 0.1 * cw) * kSize), static_cast<int>((l0y + 0.5 * lh) * kSize)),
                 Hex(kPalettes[0][2]), 1.0f, "bar");
  }
}

// --- Scan line ---------------------------------------------------------------

TEST(BoxOverlayLook, ScanLineRisesWithTheFacesAgeAndWraps) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  struct Case {
    float age;
    int slot;
    float share;  // of the box height above its bottom: fract(0.8 age + 0.37 slot)
  };
  const Case cases[] = {
      {0.25f, 0, 0.2f}, {0.5f, 0, 0.4f}, {1.0f, 0, 0.8f}, {1.5f, 0, 0.2f},  // wrapped
      {0.5f, 1, 0.77f}, {1.0f, 2, 0.54f},
  };
  const Picture grey = Solid(256, 256, 0.5f, 0.5f, 0.5f, 1.0f);
  for (const Case& c : cases) {
    Scene s = Quiet(kSurveillance);
    s.params["Scan"] = 1.0f;
    for (int i = 0; i < c.slot; ++i) {
      FaceTrack hidden = SquareFace();
      hidden.alpha = 0.0f;  // slot taken, nothing drawn
      s.faces.push_back(hidden);
    }
    FaceTrack face = SquareFace();
    face.age = c.age;
    s.faces.push_back(face);
    const Picture out = SharedRig().Render(grey, s);
    ASSERT_EQ(out.width, 256);
    // The row of the box's middle column that the line lights most, inside
    // the outline (rows 64, 65 and 158, 159).
    int best = -1;
    float most = 0.0f;
    for (int y = 66; y < 158; ++y) {
      const float lift = out.At(112, y).r - 0.5f;
      if (lift > most) most = lift, best = y;
    }
    const double want = (0.25 + 0.375 * c.share) * 256 - 0.5;  // the pixel whose centre is nearest
    EXPECT_NEAR(best, want, 1.0) << "age " << c.age << " slot " << c.slot;
    EXPECT_GT(most, 0.2f) << "age " << c.age << " slot " << c.slot;
    // Outside the box the line is not drawn.
    EXPECT_FLOAT_EQ(out.At(40, best).r, 0.5f);
  }
}

// --- Face pop ----------------------------------------------------------------

TEST(BoxOverlayLook, FacePopLiftsTheBoxOutOfTheTint) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Colour src{0.7f, 0.45f, 0.3f};
  const float L = Luma(src);
  const Colour redTint = Mix(Hex(kPalettes[0][0]), Hex(kPalettes[0][1]), std::fmin(1.1f * L, 1.0f));
  const Colour greenTint = Mix(Hex(kPalettes[1][0]), Hex(kPalettes[1][1]), std::fmin(1.1f * L, 1.0f));
  const Colour crowdTint = Scaled(Colour{1, 1, 1}, (L - 0.5f) * 1.25f + 0.5f);
  const Colour redPop = Mix(src, Scaled(Hex(kPalettes[0][1]), 0.25f + L), 0.25f);
  const Colour greenPop = Mix(src, Scaled(Hex(kPalettes[1][1]), 0.25f + L), 0.25f);
  const Colour crowdPop = Mix(src, Scaled(Colour{1.0f, 0.42f, 0.12f}, 0.25f + 1.2f * L), 0.65f);
  struct Case {
    const char* name;
    float style;
    int palette;
    float pop, faceAlpha;
    Colour inside, outside;
  };
  const Case cases[] = {
      {"red full", kSurveillance, 0, 1.0f, 1.0f, redPop, redTint},
      {"green full", kSurveillance, 1, 1.0f, 1.0f, greenPop, greenTint},
      {"red half", kSurveillance, 0, 0.5f, 1.0f, Mix(redTint, redPop, 0.5f), redTint},
      {"faded face", kSurveillance, 0, 1.0f, 0.4f, Mix(redTint, redPop, 0.4f), redTint},
      {"crowd orange", kCrowd, 0, 1.0f, 1.0f, crowdPop, crowdTint},
      {"off", kCrowd, 0, 0.0f, 1.0f, crowdTint, crowdTint},
  };
  for (const Case& c : cases) {
    Scene s = Quiet(c.style);
    s.params["Tint"] = 1.0f;
    s.params["Palette"] = static_cast<float>(c.palette);
    s.params["Face_Pop"] = c.pop;
    FaceTrack face = SquareFace();
    face.alpha = c.faceAlpha;
    s.faces.push_back(face);
    const Picture out = SharedRig().Render(Solid(256, 256, src.r, src.g, src.b, 1.0f), s);
    ASSERT_EQ(out.width, 256) << c.name;
    ExpectColour(out.At(112, 112), c.inside, 1.0f, std::string(c.name) + " inside");
    ExpectColour(out.At(20, 200), c.outside, 1.0f, std::string(c.name) + " outside");
  }
}

// --- Scanlines ---------------------------------------------------------------

TEST(BoxOverlayLook, ScanlinesDarkenEveryOddRowCountedFromTheBottom) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  struct Case {
    float scanlines, alpha;
  };
  const Case cases[] = {{1.0f, 1.0f}, {0.4f, 1.0f}, {1.0f, 0.5f}, {0.0f, 1.0f}};
  const Colour src{0.8f, 0.6f, 0.4f};
  for (const Case& c : cases) {
    Scene s = Quiet(kSurveillance, 8, 8);
    s.params["Scanlines"] = c.scanlines;
    const Picture out = SharedRig().Render(Solid(8, 8, src.r, src.g, src.b, c.alpha), s);
    ASSERT_EQ(out.width, 8);
    for (int y = 0; y < 8; ++y) {
      const float k = y % 2 == 1 ? 1.0f - 0.25f * c.scanlines : 1.0f;
      for (int x = 0; x < 8; x += 3)
        ExpectColour(out.At(x, y), Scaled(src, k), c.alpha,
                     "scanlines " + std::to_string(c.scanlines) + " row " + std::to_string(y));
    }
  }
}

// --- Font label: sway, zoom, glitches ----------------------------------------

// The label's pixels: where a frame with labels differs from one without.
struct Shape {
  double count = 0, cx = 0, cy = 0, angle = 0;  // pixels, centroid, principal axis (radians, y up)
};
Shape ShapeOf(const Picture& with, const Picture& without) {
  Shape s;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x) {
      const Rgba& a = with.At(x, y);
      const Rgba& b = without.At(x, y);
      if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.05f) continue;
      s.count += 1;
      sx += x + 0.5, sy += y + 0.5;
      sxx += (x + 0.5) * (x + 0.5), syy += (y + 0.5) * (y + 0.5), sxy += (x + 0.5) * (y + 0.5);
    }
  if (s.count == 0) return s;
  s.cx = sx / s.count, s.cy = sy / s.count;
  const double vxx = sxx / s.count - s.cx * s.cx, vyy = syy / s.count - s.cy * s.cy,
               vxy = sxy / s.count - s.cx * s.cy;
  s.angle = 0.5 * std::atan2(2 * vxy, vxx - vyy);
  return s;
}

// A face in the middle of a 512-pixel frame with a font label: the rig's
// atlas label is 400 x 48 texels, so the bar is 8.83 label heights wide.
Scene LabelScene(float time) {
  Scene s = Quiet(kSurveillance, 512, 512);
  s.feed = Feed::Host;
  s.labelInk = 1.0f;
  s.time = time;
  s.params["Box_Pad"] = 0.0f;
  s.params["Line_Width"] = 2.0f;
  s.params["Label_Size"] = 1.0f;
  s.faces.push_back(MakeFace({0.4f, 0.3f, 0.6f, 0.55f}, {0.45f, 0.45f, 0.55f, 0.45f}, 1));
  return s;
}

TEST(BoxOverlayLook, FontLabelSwaysAndZoomsWithTime) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const double H = 512, px = 1 / H, lw = 2 * px;
  const double lh = std::fmax(16 * px, 0.16 * 0.25), barW = lh * 400.0 / 48.0 + 0.5 * lh;
  const double ph = 1.7;  // id 1
  struct Case {
    float sway, zoom, time;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 3.0f}, {1.0f, 0.0f, 3.0f}, {1.0f, 0.0f, 5.2f}, {0.0f, 1.0f, 3.24f},
      {0.0f, 1.0f, 4.89f}, {1.0f, 1.0f, 7.7f},
  };
  for (const Case& c : cases) {
    Scene with = LabelScene(c.time);
    with.params["Labels"] = 1.0f;
    with.params["Text_Sway"] = c.sway;
    with.params["Text_Zoom"] = c.zoom;
    Scene without = with;
    without.params["Labels"] = 0.0f;
    const Picture input = Solid(512, 512, 0.5f, 0.5f, 0.5f, 1.0f);
    const Shape got = ShapeOf(SharedRig().Render(input, with), SharedRig().Render(input, without));
    const double zs = 1 + c.zoom * 0.09 * std::sin(1.9 * c.time + ph);
    const double tilt = -c.sway * 0.07 * std::sin(1.3 * c.time + 2.1 * ph);  // the bar turns clockwise
    const double cx = 0.5 + c.sway * 0.18 * lh * std::sin(0.9 * c.time + ph), cy = 0.55 + 3 * lw + 0.62 * lh;
    const std::string what = "sway " + std::to_string(c.sway) + " zoom " + std::to_string(c.zoom) + " at " +
                             std::to_string(c.time);
    EXPECT_NEAR(got.count, zs * zs * barW * lh * H * H, 0.03 * barW * lh * H * H) << what;
    EXPECT_NEAR(got.cx, cx * H, 0.5) << what;
    EXPECT_NEAR(got.cy, cy * H, 0.5) << what;
    EXPECT_NEAR(got.angle, tilt, 0.006) << what;
  }
}

TEST(BoxOverlayLook, TextNoiseGlitchesSomeStepsAndHoldsWithinAStep) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture input = Solid(512, 512, 0.5f, 0.5f, 0.5f, 1.0f);
  auto render = [&](float noise, float time) {
    Scene s = LabelScene(time);
    s.params["Labels"] = 1.0f;
    s.params["Text_Noise"] = noise;
    return SharedRig().Render(input, s);
  };
  // Sway and zoom off: without noise the label is the same at every time.
  const Picture clean = render(0.0f, 2.0f);
  EXPECT_EQ(MaxDifference(clean, render(0.0f, 2.0f + 5.0f / 14.0f)), 0.0f);
  int glitched = 0, changed = 0;
  constexpr int kSteps = 12;
  Picture previous;
  for (int step = 0; step < kSteps; ++step) {
    const float time = 2.0f + (step + 0.25f) / 14.0f;  // glitches change 14 times a second
    const Picture noisy = render(1.0f, time);
    if (MaxDifference(noisy, clean) > 0.1f) ++glitched;
    if (step > 0 && MaxDifference(noisy, previous) > 0.1f) ++changed;
    EXPECT_EQ(MaxDifference(noisy, render(1.0f, time + 0.5f / 14.0f)), 0.0f) << "changed within step " << step;
    previous = noisy;
  }
  // A band jumps with chance 0.35 in each of six bands: most steps glitch,
  // and each step glitches anew.
  EXPECT_GE(glitched, kSteps / 2);
  EXPECT_GE(changed, kSteps - 3);
}

}  // namespace
}  // namespace testsupport
