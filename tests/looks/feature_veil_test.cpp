// "Feature Hack" and "Flower Veil" drawn by the real face shader in a GL 4.1
// core context, faces placed directly through the per-face uniforms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "face_fixtures.h"
#include "face_shader_rig.h"
#include "picture.h"
#include "plugin/core/looks.h"

namespace testsupport {
namespace {

using visagrid::FaceTrack;

constexpr float kFeatureHack = visagrid::kLookFeatureHack;
constexpr float kFlowerVeil = visagrid::kLookFlowerVeil;

Scene LookScene(float style, const std::map<std::string, float>& params) {
  Scene s;
  s.params = params;
  s.params["Style"] = style;
  s.faces.push_back(AstronautFace());
  return s;
}

int Count(const Picture& p, const std::function<bool(const Rgba&)>& test) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += test(p.At(x, y));
  return n;
}

// Connected groups of pixels that pass test (4-neighbourhood).
int Blobs(const Picture& p, const std::function<bool(const Rgba&)>& test) {
  std::vector<char> seen(static_cast<size_t>(p.width) * p.height, 0);
  int blobs = 0;
  for (int y0 = 0; y0 < p.height; ++y0)
    for (int x0 = 0; x0 < p.width; ++x0) {
      if (seen[static_cast<size_t>(y0) * p.width + x0] || !test(p.At(x0, y0))) continue;
      ++blobs;
      std::vector<std::pair<int, int>> stack{{x0, y0}};
      seen[static_cast<size_t>(y0) * p.width + x0] = 1;
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= p.width || ny[k] >= p.height) continue;
          char& s = seen[static_cast<size_t>(ny[k]) * p.width + nx[k]];
          if (s || !test(p.At(nx[k], ny[k]))) continue;
          s = 1;
          stack.push_back({nx[k], ny[k]});
        }
      }
    }
  return blobs;
}

// --- Feature Hack -------------------------------------------------------

TEST(FeatureHackLook, LabelsOffLeavesOnlyJawCutOutsAndSlices) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  // On flat grey, everything but the labels stays grey and no brighter.
  const Picture grey = Solid(32, 32, 0.5f, 0.5f, 0.5f, 1.0f);
  auto coloured = [](const Rgba& c) { return std::fabs(c[0] - c[1]) > 0.02f || std::fabs(c[1] - c[2]) > 0.02f; };
  auto white = [](const Rgba& c) { return c[0] > 0.9f && c[1] > 0.9f && c[2] > 0.9f; };
  auto dark = [](const Rgba& c) { return c[0] < 0.05f; };

  const Picture off = SharedRig().Render(grey, LookScene(kFeatureHack, {{"Labels", 0.0f}, {"Slices", 1.0f}}));
  EXPECT_EQ(Count(off, coloured), 0) << "outlines, tags or brackets with labels off";
  EXPECT_EQ(Count(off, white), 0) << "landmark dots with labels off";
  EXPECT_GT(Count(off, dark), 1000) << "no jaw";

  const Picture on = SharedRig().Render(grey, LookScene(kFeatureHack, {{"Labels", 1.0f}}));
  EXPECT_GT(Count(on, coloured), 200);
  EXPECT_GT(Count(on, white), 4);
}

TEST(FeatureHackLook, JawZoomOffsetAndSlicesActOnlyWhenSet) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture input = Astronaut();
  ASSERT_GT(input.width, 0) << "astronaut.png not found";
  FaceShaderRig source("void main() { fragColor = facePreamble().s; }\n");
  ASSERT_TRUE(source.Ok()) << source.Log();
  const Scene plain = LookScene(kFeatureHack, {{"Labels", 0.0f}, {"Jaw", 0.0f}, {"Zoom", 0.0f}, {"Offset", 0.0f}});
  const Picture picture = source.Render(input, plain);

  // Eight ticks of half a second: the slices and offsets re-roll on each.
  // Id 0 on tick 0 hashes to exactly 0, which must not slice at Slices 0.
  for (int tick = 0; tick < 8; ++tick) {
    Scene s = plain;
    s.faces[0].id = 0.0f;
    s.time = 0.25f + 0.5f * tick;
    // Cut-outs pasted in place at natural size: the picture, up to filtering.
    EXPECT_LT(MaxDifference(SharedRig().Render(input, s), picture), 0.01f) << "tick " << tick;
    s.params["Slices"] = 1.0f;
    EXPECT_GT(MaxDifference(SharedRig().Render(input, s), picture), 0.2f) << "Slices 1 did not slice, tick " << tick;
  }

  // Jaw 1 blacks out the chin but not the forehead.
  Scene jaw = plain;
  jaw.params["Jaw"] = 1.0f;
  const Picture out = SharedRig().Render(input, jaw);
  const FaceTrack f = jaw.faces[0];
  auto region = [&](float v0, float v1) {
    int dark = 0, changed = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const float u = (x + 0.5f) / out.width, v = (y + 0.5f) / out.height;
        if (u < f.box[0] || u > f.box[2] || v < v0 || v > v1) continue;
        dark += out.At(x, y)[0] < 0.03f;
        changed += std::fabs(out.At(x, y)[0] - picture.At(x, y)[0]) > 0.01f;
      }
    return std::make_pair(dark, changed);
  };
  const float mouth = f.noseMouth[3], eyes = f.eyes[1];
  EXPECT_GT(region(mouth - 0.08f, mouth - 0.03f).first, 200) << "chin not blacked out";
  EXPECT_EQ(region(eyes + 0.03f, f.box[3]).second, 0) << "jaw reached above the eyes";
}

TEST(FeatureHackLook, NineLandmarkDotsWithTheSeventhLeftOut) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture clear = Solid(16, 16, 0, 0, 0, 0);
  // Eyes 40 pixels apart and the mouth close under the nose, boxes at their
  // smallest and in place: the dots are drawn under the boxes, and here no
  // box reaches a dot.
  Scene s = LookScene(kFeatureHack, {{"Jaw", 0.0f}, {"Zoom", 0.0f}, {"Offset", 0.0f}});
  FaceTrack face = AstronautFace();
  const float box[4] = {0.25f, 0.3f, 0.75f, 0.8f}, eyes[4] = {0.422f, 0.6f, 0.578f, 0.6f},
              noseMouth[4] = {0.5f, 0.5375f, 0.5f, 0.49f};
  for (int k = 0; k < 4; ++k) {
    face.box[k] = box[k];
    face.eyes[k] = eyes[k];
    face.noseMouth[k] = noseMouth[k];
  }
  s.faces = {face};
  const Picture out = SharedRig().Render(clear, s);
  auto white = [](const Rgba& c) { return c[3] > 0.5f && c[0] > 0.6f && c[1] > 0.6f && c[2] > 0.6f; };
  EXPECT_EQ(Blobs(out, white), 9);

  // The empty place is the seventh of ten along the half-ellipse below the nose.
  const FaceTrack& f = s.faces[0];
  const float ex = f.eyes[2] - f.eyes[0], ey = f.eyes[3] - f.eyes[1];
  const float ed = std::hypot(ex, ey);
  const float an = 3.14159f * (0.1f + 0.8f * 6.0f / 9.0f);
  const float gx = f.noseMouth[0] + std::cos(an) * 1.05f * ed, gy = f.noseMouth[1] - std::sin(an) * 1.15f * ed;
  const int cx = static_cast<int>(gx * out.width), cy = static_cast<int>(gy * out.height);
  int near = 0;
  for (int y = cy - 3; y <= cy + 3; ++y)
    for (int x = cx - 3; x <= cx + 3; ++x) near += white(out.At(x, y));
  EXPECT_EQ(near, 0);
}

// --- Flower Veil --------------------------------------------------------

// Position of pixel (x, y) along the veil band: face-local x about the band
// centre, in units of the band half-width.
float AlongBand(const Scene& s, const FaceTrack& f, int x, int y) {
  const float a = AspectOf(s);
  const float e1x = f.eyes[0] * a, e1y = f.eyes[1], e2x = f.eyes[2] * a, e2y = f.eyes[3];
  const float ed = std::hypot(e2x - e1x, e2y - e1y);
  const float axx = (e2x - e1x) / ed, axy = (e2y - e1y) / ed;
  const float cx = (e1x + e2x) * 0.5f, cy = (e1y + e2y) * 0.5f;  // the 0.08 ed lift is along ay
  const float px = (x + 0.5f) / s.width * a, py = (y + 0.5f) / s.height;
  const float halfW = ed * s.params.at("Veil_Width");
  return ((px - cx) * axx + (py - cy) * axy) / halfW;
}

TEST(FlowerVeilLook, DensityZeroDrawsNothingAndBlossomsStayInTheBand) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture input = Astronaut();
  ASSERT_GT(input.width, 0) << "astronaut.png not found";
  Scene none = LookScene(kFlowerVeil, {});
  none.faces.clear();
  const Picture bare = SharedRig().Render(input, none);
  EXPECT_EQ(MaxDifference(SharedRig().Render(input, LookScene(kFlowerVeil, {{"Density", 0.0f}})), bare), 0.0f);

  const Picture clear = Solid(16, 16, 0, 0, 0, 0);
  for (float width : {0.6f, 1.5f, 3.2f}) {
    Scene s = LookScene(kFlowerVeil, {{"Veil_Width", width}});
    s.faces[0] = Rolled(s.faces[0], 0.4f, 0.43f, 0.78f, 1.0f);
    const Picture out = SharedRig().Render(clear, s);
    int drawn = 0, beyond = 0, outer = 0;
    const float slack = 1.5f / out.height;  // a pixel's reach, in P units
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        if (out.At(x, y)[3] <= 0.0f) continue;
        ++drawn;
        const float along = std::fabs(AlongBand(s, s.faces[0], x, y));
        const float ed = std::hypot(s.faces[0].eyes[2] - s.faces[0].eyes[0], s.faces[0].eyes[3] - s.faces[0].eyes[1]);
        beyond += along > 1.15f + slack / (ed * width);
        outer += along > 0.8f;
      }
    EXPECT_GT(drawn, 300) << "width " << width;
    EXPECT_EQ(beyond, 0) << "blossoms beyond 1.15 half-widths, width " << width;
    EXPECT_GT(outer, 0) << "the band does not reach its ends, width " << width;
  }
}

// Mean alpha difference between b and a turned by turn about (ox, oy) in
// pixels (or mirrored across the vertical through it), over pixels where
// either is drawn.
double Mismatch(const Picture& a, const Picture& b, float ox, float oy, float turn, bool mirror) {
  const float c = std::cos(turn), s = std::sin(turn);
  double sum = 0.0;
  int n = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const float dx = mirror ? ox - x : x - ox, dy = y - oy;
      const int sx = static_cast<int>(std::lround(ox + c * dx + s * dy));
      const int sy = static_cast<int>(std::lround(oy - s * dx + c * dy));
      const float va = (sx >= 0 && sy >= 0 && sx < a.width && sy < a.height) ? a.At(sx, sy)[3] : 0.0f;
      const float vb = b.At(x, y)[3];
      if (va <= 0.0f && vb <= 0.0f) continue;
      sum += std::fabs(va - vb);
      ++n;
    }
  return n ? sum / n : 1.0;
}

TEST(FlowerVeilLook, TheVeilTurnsWithTheEyeLine) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture clear = Solid(16, 16, 0, 0, 0, 0);
  Scene level = LookScene(kFlowerVeil, {});
  level.faces[0] = Placed(level.faces[0], 0.5f, 0.45f, 1.0f);
  const FaceTrack& f = level.faces[0];
  const float pivotX = (f.eyes[0] + f.eyes[2]) * 0.5f, pivotY = (f.eyes[1] + f.eyes[3]) * 0.5f;
  const float ox = pivotX * level.width - 0.5f, oy = pivotY * level.height - 0.5f;
  const Picture a = SharedRig().Render(clear, level);

  const float angle = 0.6f;
  Scene rolled = level;
  rolled.faces[0] = Rolled(f, angle, pivotX, pivotY, 1.0f);
  const Picture b = SharedRig().Render(clear, rolled);
  const double turned = Mismatch(a, b, ox, oy, angle, false), unturned = Mismatch(a, b, ox, oy, 0.0f, false);
  EXPECT_LT(turned, 0.12);
  EXPECT_GT(unturned, 3.0 * turned);

  // Eyes in the other order: up still points away from the mouth, so the
  // veil comes out mirrored, not upside down.
  Scene swapped = level;
  std::swap(swapped.faces[0].eyes[0], swapped.faces[0].eyes[2]);
  std::swap(swapped.faces[0].eyes[1], swapped.faces[0].eyes[3]);
  EXPECT_LT(Mismatch(a, SharedRig().Render(clear, swapped), ox, oy, 0.0f, true), 0.15);
}

}  // namespace
}  // namespace testsupport
