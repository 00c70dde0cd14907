// "Measure" and "Mesh" drawn by the real face shader in a GL 4.1 core
// context, faces placed directly through the per-face uniforms.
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

constexpr float kMeasure = visagrid::kLookMeasure;
constexpr float kMesh = visagrid::kLookMesh;

// One face at full settings; the tests copy this scene and change a single thing, so a difference
// in the pictures has one cause.
Scene MeasureScene() {
  Scene s;
  s.params["Style"] = kMeasure;
  s.faces.push_back(AstronautFace());
  return s;
}

// --- Measure readings ---------------------------------------------------

// The built-in font as drawn, top row first, for the digits the readings use.
const char* const kGlyphRows[10][5] = {
    {".###.", "#..##", "#.#.#", "##..#", ".###."}, {"..#..", ".##..", "..#..", "..#..", ".###."},
    {"####.", "....#", ".###.", "#....", "#####"}, {"####.", "....#", "..##.", "....#", "####."},
    {"#..#.", "#..#.", "#####", "...#.", "...#."}, {"#####", "#....", "####.", "....#", "####."},
    {".###.", "#....", "####.", "#...#", ".###."}, {"#####", "....#", "...#.", "..#..", "..#.."},
    {".###.", "#...#", ".###.", "#...#", ".###."}, {".###.", "#...#", ".####", "....#", ".###."},
};

// The tag "d.dd" sampled at one pixel per font cell column and row (6 x 7
// per character), five characters wide so the right margin is included.
std::vector<std::string> ExpectedReading(int hundreds, int tens, int units) {
  // 30 columns are five cells of 6. Everything starts blank, so the sixth column of each cell,
  // rows 0 and 6 and the whole fifth cell stay as margins unless drawn below.
  std::vector<std::string> rows(7, std::string(30, '.'));  // rows[0] is the bottom row
  // -1 stands for the decimal point: 427 is passed as 4, 2, 7 and becomes the cells 4, point, 2,
  // 7.
  const int digits[4] = {hundreds, -1, tens, units};
  for (int cell = 0; cell < 4; ++cell) {
    if (digits[cell] < 0) {
      rows[1][cell * 6 + 1] = rows[1][cell * 6 + 2] = '#';  // the decimal point
      continue;
    }
    // The glyph table runs top first and rows runs bottom first, hence 5 - r: r = 1 takes glyph
    // row 4, the lowest, and r = 5 takes row 0.
    for (int r = 1; r <= 5; ++r)
      for (int c = 0; c < 5; ++c) rows[r][cell * 6 + c] = kGlyphRows[digits[cell]][5 - r][c];
  }
  return rows;
}

TEST(MeasureLook, ReadingsShowHundredsPointTensUnits) {
  // One reading per band of 7 rows: 0.07, 9.98, 4.27 from the bottom up.
  FaceShaderRig probe(
      "void main() {\n"
      "  int band = int(gl_FragCoord.y / 7.0);\n"
      "  int num = band == 0 ? 7 : (band == 1 ? 998 : 427);\n"
      "  fragColor = vec4(measureTagInk(vec2(gl_FragCoord.x / 6.0, mod(gl_FragCoord.y, 7.0) / 7.0), num));\n"
      "}\n");
  ASSERT_TRUE(probe.Ok()) << probe.Log();
  Scene s;
  // One pixel per font column and row: 5 cells of 6 across, 3 bands of 7 up. Pixel centres lie at
  // halves, so each sample falls in the middle of a font pixel, away from its edges.
  s.width = 30;
  s.height = 21;
  const Picture ink = probe.Render(Solid(4, 4, 0, 0, 0, 0), s);
  const std::vector<std::string> expected[3] = {ExpectedReading(0, 0, 7), ExpectedReading(9, 9, 8),
                                                ExpectedReading(4, 2, 7)};
  for (int band = 0; band < 3; ++band) {
    std::string got, want;
    // Built from the top row down so that a failure prints the reading upright.
    for (int y = 6; y >= 0; --y) {
      for (int x = 0; x < 30; ++x) got += ink.At(x, band * 7 + y)[3] > 0.5f ? '#' : '.';
      got += '\n';
      want += expected[band][y] + '\n';
    }
    EXPECT_EQ(got, want) << "reading " << band;
  }
}

// --- Measure arrangement --------------------------------------------------

TEST(MeasureLook, ArrangementFollowsSlotAndRateNotIdOrClock) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture input = Astronaut();
  ASSERT_GT(input.width, 0) << "astronaut.png not found";
  Scene still = MeasureScene();
  still.params["Clone_Rate"] = 0.0f;
  still.time = 1.0f;
  const Picture reference = SharedRig().Render(input, still);
  // The same scene without its face must look different, or the zero differences expected below
  // would also hold for a look that draws nothing.
  ASSERT_GT(MaxDifference(reference, SharedRig().Render(input, [] {
              Scene none = MeasureScene();
              none.faces.clear();
              return none;
            }())),
            0.5f)
      << "the look draws nothing";

  Scene later = still;
  later.time = 317.0f;
  EXPECT_EQ(MaxDifference(reference, SharedRig().Render(input, later)), 0.0f) << "rate 0 re-shuffled";

  Scene otherId = still;
  otherId.faces[0].id = 77;
  EXPECT_EQ(MaxDifference(reference, SharedRig().Render(input, otherId)), 0.0f) << "arrangement depends on the id";

  // Both tracks come from the same fixture, so box, landmarks and id agree and only the slot index
  // can change the arrangement.
  Scene otherSlot = still;  // the same face in slot 1, slot 0 faded out
  FaceTrack hidden = AstronautFace();
  hidden.alpha = 0.0f;
  otherSlot.faces.insert(otherSlot.faces.begin(), hidden);
  EXPECT_GT(MaxDifference(reference, SharedRig().Render(input, otherSlot)), 0.5f) << "slot 1 drew slot 0's arrangement";

  Scene fast = MeasureScene();
  fast.params["Clone_Rate"] = 10.0f;  // a new arrangement every 0.4 s
  // In steps of 0.4 s from time 0, 1.0 s is 2.5 and 1.1 s is 2.75, both in step 2, while 1.25 s is
  // 3.125, in step 3.
  fast.time = 1.0f;
  const Picture first = SharedRig().Render(input, fast);
  fast.time = 1.1f;
  EXPECT_EQ(MaxDifference(first, SharedRig().Render(input, fast)), 0.0f) << "moved within a step";
  fast.time = 1.25f;
  EXPECT_GT(MaxDifference(first, SharedRig().Render(input, fast)), 0.5f) << "no re-shuffle at the next step";
}

TEST(MeasureLook, CropsStayOpaqueWhileLinesAndTagsFade) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  // Over a transparent picture the crops paste opaque black, the tags are
  // light boxes and the lines blue.
  const Picture clear = Solid(64, 64, 0, 0, 0, 0);
  Scene full = MeasureScene();
  const Picture solid = SharedRig().Render(clear, full);
  Scene fading = full;
  fading.faces[0].alpha = 0.3f;
  const Picture faded = SharedRig().Render(clear, fading);

  int crops = 0, cropsKept = 0, tags = 0, tagsFaded = 0;
  for (int y = 0; y < solid.height; ++y) {
    for (int x = 0; x < solid.width; ++x) {
      const Rgba& s = solid.At(x, y);
      const Rgba& f = faded.At(x, y);
      // Pixels are sorted by the unfaded render, then the same position is looked up in the faded
      // one. The colour sum near zero keeps blue lines and light tags out of the crop count.
      if (s[3] > 0.999f && s[0] + s[1] + s[2] < 1e-4f) {
        ++crops;
        cropsKept += f[3] > 0.999f;
      }
      if (s[3] > 0.999f && std::fabs(s[0] - 0.96f) < 1e-3f && std::fabs(s[1] - 1.0f) < 1e-3f &&
          std::fabs(s[2] - 0.92f) < 1e-3f) {
        ++tags;
        // Faded to the face's alpha, unless a crop lies underneath.
        tagsFaded += std::fabs(f[3] - 0.3f) < 0.01f;
      }
    }
  }
  // The minimum counts matter: with no crop pixels at all, the equality below would hold
  // trivially.
  EXPECT_GT(crops, 300);
  EXPECT_EQ(cropsKept, crops) << "a crop of the fading face let the background through";
  EXPECT_GT(tags, 100);
  EXPECT_GT(tagsFaded, tags / 2) << "the tags do not fade with the face";
}

// --- Mesh -----------------------------------------------------------------

// Radius of pixel (x, y) in the face's mesh ellipse (1.15 times taller than
// the box), in aspect space.
float EllipseRadius(const Scene& s, const FaceTrack& f, int x, int y) {
  // Both axes are measured in picture heights, x being multiplied by the aspect, so the result is
  // 0 at the box centre and 1 on the ellipse. The box must have a width and a height, as both are
  // divisors.
  const float a = AspectOf(s);
  const float px = (x + 0.5f) / s.width * a, py = (y + 0.5f) / s.height;
  const float cx = (f.box[0] + f.box[2]) * 0.5f * a, cy = (f.box[1] + f.box[3]) * 0.5f;
  // A box 0.4 high has a half height of 0.2, which becomes 0.23 here; the width is not stretched.
  const float hx = (f.box[2] - f.box[0]) * 0.5f * a, hy = (f.box[3] - f.box[1]) * 0.5f * 1.15f;
  return std::hypot((px - cx) / hx, (py - cy) / hy);
}

TEST(MeshLook, TintZeroOnlyAddsGreyWireframeInsideTheEllipse) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture input = Astronaut();
  ASSERT_GT(input.width, 0) << "astronaut.png not found";
  Scene s;
  s.params["Style"] = kMesh;
  s.params["Tint"] = 0.0f;
  s.faces.push_back(AstronautFace());
  const Picture out = SharedRig().Render(input, s);
  Scene none = s;
  none.faces.clear();
  // The comparison is with a render without faces, not with the input, so both pictures went
  // through the same sampling at the scene's size.
  const Picture bare = SharedRig().Render(input, none);
  int drawn = 0, beyond = 0, offGrey = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const Rgba& o = out.At(x, y);
      const Rgba& b = bare.At(x, y);
      const float diff = std::max({std::fabs(o[0] - b[0]), std::fabs(o[1] - b[1]), std::fabs(o[2] - b[2])});
      if (diff < 1e-5f) continue;
      ++drawn;
      // Drawn pixels lie between the picture and 0.95 grey by one coverage m.
      float m = 0.0f, weight = 0.0f;
      // The coverage is taken from the channel furthest from 0.95, where the division is most
      // exact. For b = (0.15, 0.55, 0.95) and o = (0.55, 0.75, 0.95), red has span 0.8 and gives m
      // = 0.5; green then checks as 0.55 + 0.5 * 0.4 = 0.75.
      for (int c = 0; c < 3; ++c) {
        const float span = 0.95f - b[c];
        if (std::fabs(span) > weight) {
          weight = std::fabs(span);
          m = (o[c] - b[c]) / span;
        }
      }
      // This counts channels, so one wrong pixel can add up to three.
      for (int c = 0; c < 3; ++c) offGrey += std::fabs(b[c] + m * (0.95f - b[c]) - o[c]) > 0.01f;
      // The extra 1e-3 allows for rounding at the rim.
      beyond += EllipseRadius(s, s.faces[0], x, y) > 1.05f + 1e-3f;
    }
  }
  // Without faces the look at Tint 0 is the picture itself.
  FaceShaderRig source("void main() { fragColor = facePreamble().s; }\n");
  ASSERT_TRUE(source.Ok()) << source.Log();
  EXPECT_LT(MaxDifference(bare, source.Render(input, none)), 1e-5f);
  EXPECT_GT(drawn, 300);
  EXPECT_EQ(beyond, 0) << "wireframe beyond 1.05 of the ellipse";
  EXPECT_EQ(offGrey, 0) << "the wireframe is not the 0.95 grey over the picture";
}

TEST(MeshLook, TintOneTurnsTheFrameGreyWithGrain) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture input = Astronaut();
  ASSERT_GT(input.width, 0) << "astronaut.png not found";
  Scene s;
  s.params["Style"] = kMesh;
  s.params["Tint"] = 1.0f;
  s.params["Grain"] = 1.0f;
  s.faces.push_back(AstronautFace());
  const Picture out = SharedRig().Render(input, s);
  int coloured = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const Rgba& o = out.At(x, y);
      // Comparing red with green and green with blue is enough for grey, since equality of those
      // pairs covers red and blue too. Background pixels count as well as the face.
      coloured += std::fabs(o[0] - o[1]) > 1e-5f || std::fabs(o[1] - o[2]) > 1e-5f;
    }
  EXPECT_EQ(coloured, 0);
  // One frame later at 60 per second, with all else equal, so only something driven by time can
  // change the picture.
  s.time += 1.0f / 60.0f;
  EXPECT_GT(MaxDifference(out, SharedRig().Render(input, s)), 0.02f) << "grain does not change per frame";
}

TEST(MeshLook, TwiceTheFaceGivesTheSamePatternTwiceAsLarge) {
  ASSERT_TRUE(SharedRig().Ok()) << SharedRig().Log();
  const Picture clear = Solid(16, 16, 0, 0, 0, 0);
  Scene s;
  s.params["Style"] = kMesh;
  const float cx = 0.5f, cy = 0.5f;
  const FaceTrack base = AstronautFace();
  // Dividing by the face's own height lets render take the wanted box height directly: 0.3 and 0.6
  // give boxes exactly a factor 2 apart.
  const float height = base.box[3] - base.box[1];
  auto render = [&](float boxHeight) {
    Scene scaled = s;
    scaled.faces = {Placed(base, cx, cy, boxHeight / height)};
    return SharedRig().Render(clear, scaled);
  };
  // Over a transparent input, alpha above one half means the mesh covers the pixel. Positions
  // outside the picture count as empty, so near can look past the border.
  auto mesh = [](const Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    return p.At(x, y)[3] > 0.5f;
  };
  // A neighbourhood of 3 x 3 absorbs the rounding of a scaled position to whole pixels.
  auto near = [&](const Picture& p, float x, float y) {
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (mesh(p, ix + dx, iy + dy)) return true;
    return false;
  };
  const Picture small = render(0.3f);
  // Scale factor k maps pixel centre p of the small face to c + k (p - c).
  auto matched = [&](const Picture& large, float k, int* count) {
    int hits = 0;
    *count = 0;
    // Pixel x has its centre at x + 0.5, so the face centre in index units is half a pixel less:
    // 127.5 at width 256. Pixel 137 is 9.5 away and maps with k = 2 to 146.5, which rounds to 147.
    const float ox = cx * small.width - 0.5f, oy = cy * small.height - 0.5f;
    for (int y = 0; y < small.height; ++y)
      for (int x = 0; x < small.width; ++x)
        if (mesh(small, x, y)) {
          ++*count;
          hits += near(large, ox + k * (x - ox), oy + k * (y - oy));
        }
    return hits;
  };
  int count = 0;
  const Picture twice = render(0.6f);
  const int hits = matched(twice, 2.0f, &count);
  EXPECT_GT(count, 300);
  // The match runs one way only, from small to large. A large picture filled all over would pass
  // it too, which is why the covered area is bounded below.
  EXPECT_GT(hits, count * 9 / 10) << "the larger mesh is not the smaller one scaled by 2";
  int large = 0;
  for (int y = 0; y < twice.height; ++y)
    for (int x = 0; x < twice.width; ++x) large += mesh(twice, x, y);
  // Lines keep their pixel width while the dots grow with the face.
  EXPECT_GT(large, count * 3 / 2);
  // Lines of constant width would double the covered pixels and areas growing both ways would give
  // four times as many. For a count of 1000 the result must lie between 1500 and 4500.
  EXPECT_LT(large, count * 9 / 2);
}

}  // namespace
}  // namespace testsupport
