// The Face Card, Panels, Circuit, Eye Clone and Eye Band looks, drawn by the
// assembled face shader for faces placed at known positions, checked where
// each look promises a visible result.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "face_fixtures.h"
#include "face_shader_rig.h"
#include "picture.h"
#include "plugin/core/card_geometry.h"
#include "plugin/core/looks.h"

namespace testsupport {
namespace {

using visagrid::FaceTrack;
using Params = std::map<std::string, float>;
// Straight 8-bit colour, as a PNG holds it.
using Pixel = std::array<int, 4>;

// One frame at the input's size, fed as the plug-in feeds the shader in a
// host, so values compare with the 8-bit photo.
Picture Render(const Picture& input, const std::vector<FaceTrack>& faces, const Params& params, float time = 1.0f) {
  if (!SharedRig().Ok()) ADD_FAILURE() << SharedRig().Log();
  Scene scene;
  scene.width = input.width;
  scene.height = input.height;
  scene.time = time;
  scene.faces = faces;
  scene.params = params;
  scene.feed = Feed::Host;
  return SharedRig().Render(input, scene);
}

// The photo (the local Astronaut below is the face on it).
const Picture& Photo() { return testsupport::Astronaut(); }

Picture Flat(int w, int h, int r, int g, int b, int a) {
  return Solid(w, h, r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

Pixel Px(const Picture& picture, int x, int y) { return Straight8(picture.At(x, y)); }

// The astronaut's face in picture coordinates (origin bottom-left).
FaceTrack Astronaut(float alpha = 1.0f) {
  return MakeFace({0.34f, 0.64f, 0.54f, 0.87f}, {0.391f, 0.781f, 0.484f, 0.781f}, 7, alpha);
}

int Diff(const Pixel& a, const Pixel& b) {
  int d = 0;
  for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a[c] - b[c]));
  return d;
}

bool Yellowish(const Pixel& p) { return p[0] > 200 && p[1] > 160 && p[2] < 90 && p[3] > 100; }
bool Greenish(const Pixel& p) { return p[1] > 150 && p[0] < 150 && p[2] < 150; }

// ---------------------------------------------------------------- Face Card

// The card rectangle in pixels, as the layout computes it (one face, no shift).
struct PixelRect {
  float x0, y0, x1, y1;
};
PixelRect CardPixels(const FaceTrack& face, int w, int h, float cardSize, float boxPad = 0.25f) {
  const auto& b = face.box;
  const float px = (b[2] - b[0]) * boxPad * 0.5f, py = (b[3] - b[1]) * boxPad * 0.5f;
  const float aspect = float(w) / float(h);
  auto r = visagrid::card::CardForFaceBox({b[0] - px, b[1] - py, b[2] + px, b[3] + py}, aspect, boxPad, cardSize, 0.72f);
  return {(r.cx - r.hw) * h, (r.cy - r.hh) * h, (r.cx + r.hw) * h, (r.cy + r.hh) * h};
}

// Inside means 3 pixels in from the card edge, outside 4 pixels beyond it
// (the frame reaches half a line width out).
enum class Where { Inside, Outside, Edge };
Where Classify(const PixelRect& r, int x, int y) {
  const float cx = x + 0.5f, cy = y + 0.5f;
  if (cx > r.x0 + 3 && cx < r.x1 - 3 && cy > r.y0 + 3 && cy < r.y1 - 3) return Where::Inside;
  if (cx < r.x0 - 4 || cx > r.x1 + 4 || cy < r.y0 - 4 || cy > r.y1 + 4) return Where::Outside;
  return Where::Edge;
}

TEST(FaceCard, BackgroundSetsWhatShowsOutsideTheOpaqueCards) {
  const Picture photo = Photo();
  const Picture clear = Flat(photo.width, photo.height, 0, 0, 0, 0);
  struct Case {
    const char* name;
    const Picture* input;
    float background;
  };
  const Case cases[] = {{"photo, background 0", &photo, 0.0f},
                        {"photo, background 1", &photo, 1.0f},
                        {"transparent input, background 1", &clear, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceTrack face = Astronaut();
    const Picture out = Render(*c.input, {face}, {{"Style", visagrid::kLookFaceCard}, {"Background", c.background}, {"Card_Tilt", 0}, {"Card_Size", 0.6f}});
    const PixelRect card = CardPixels(face, out.width, out.height, 0.6f);
    int inside = 0, outside = 0, badInside = 0, badOutside = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const Pixel o = Px(out, x, y);
        switch (Classify(card, x, y)) {
          case Where::Inside:
            ++inside;
            badInside += o[3] != 255;
            break;
          case Where::Outside: {
            ++outside;
            const bool ok = c.background == 0.0f ? o[3] == 0 : Diff(o, Px(*c.input, x, y)) <= 1;
            badOutside += !ok;
            break;
          }
          case Where::Edge:
            break;
        }
      }
    EXPECT_GT(inside, 10000);
    EXPECT_GT(outside, 10000);
    EXPECT_EQ(badInside, 0) << "card pixels that are not opaque";
    EXPECT_EQ(badOutside, 0) << "pixels outside the card that do not show the background";
  }
}

TEST(FaceCard, TiltFollowsTheEyeLineUpToItsLimitWhateverTheEyeOrder) {
  // A head rolled by 50 degrees: the card may turn by 0.6 rad, no more.
  const float roll = 50.0f * 3.14159265f / 180.0f;
  const float cx = 0.44f, cy = 0.52f, half = 0.05f;
  const std::array<float, 4> eyes = {cx - half * std::cos(roll), cy - half * std::sin(roll),
                                     cx + half * std::cos(roll), cy + half * std::sin(roll)};
  const FaceTrack face = MakeFace({0.34f, 0.4f, 0.54f, 0.63f}, eyes, 3);
  const FaceTrack swapped = MakeFace(face.box, {eyes[2], eyes[3], eyes[0], eyes[1]}, 3);
  const Picture photo = Photo();
  const Params upright = {{"Style", visagrid::kLookFaceCard}, {"Card_Tilt", 0}, {"Card_Size", 0.6f}, {"Grain", 0}, {"Text_Noise", 0}};
  const Params tilted = {{"Style", visagrid::kLookFaceCard}, {"Card_Tilt", 1}, {"Card_Size", 0.6f}, {"Grain", 0}, {"Text_Noise", 0}};

  const Picture still = Render(photo, {face}, upright);
  const PixelRect card = CardPixels(face, still.width, still.height, 0.6f);
  int wrong = 0;
  for (int y = 0; y < still.height; ++y)
    for (int x = 0; x < still.width; ++x) {
      const Where w = Classify(card, x, y);
      if (w == Where::Inside) wrong += Px(still, x, y)[3] != 255;
      if (w == Where::Outside) wrong += Px(still, x, y)[3] != 0;
    }
  EXPECT_EQ(wrong, 0) << "Card_Tilt 0 must keep the card upright";

  const Picture turned = Render(photo, {face}, tilted);
  const Picture turnedSwapped = Render(photo, {swapped}, tilted);
  int differ = 0;
  for (size_t i = 0; i < turned.pixels.size(); ++i)
    differ += Diff(Straight8(turned.pixels[i]), Straight8(turnedSwapped.pixels[i])) > 1;
  EXPECT_EQ(differ, 0) << "swapped eye order must give the same roll";

  // Corners of the card turned by exactly 0.6 rad about its centre: just
  // inside each corner the card is opaque; a 0.87 rad turn would miss them.
  const float ccx = (card.x0 + card.x1) / 2, ccy = (card.y0 + card.y1) / 2;
  const float hw = (card.x1 - card.x0) / 2 - 5, hh = (card.y1 - card.y0) / 2 - 5;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      const float qx = sx * hw, qy = sy * hh;
      const int x = int(ccx + qx * std::cos(0.6f) - qy * std::sin(0.6f));
      const int y = int(ccy + qx * std::sin(0.6f) + qy * std::cos(0.6f));
      ASSERT_TRUE(x >= 0 && y >= 0 && x < turned.width && y < turned.height);
      EXPECT_EQ(Px(turned, x, y)[3], 255) << "corner " << sx << "," << sy;
    }
}

TEST(FaceCard, CardsOfFacesAtTheSameHeightAreSlidApart) {
  // Two faces close together: their cards would overlap by far.
  const FaceTrack a = MakeFace({0.30f, 0.45f, 0.42f, 0.60f}, {0.33f, 0.55f, 0.39f, 0.55f}, 1);
  const FaceTrack b = MakeFace({0.45f, 0.45f, 0.57f, 0.60f}, {0.48f, 0.55f, 0.54f, 0.55f}, 2);
  const Picture photo = Photo();
  auto clearColumns = [&](float spacing) {
    const Picture out = Render(photo, {a, b}, {{"Style", visagrid::kLookFaceCard}, {"Card_Spacing", spacing}, {"Card_Tilt", 0}});
    // Columns between the two face centres that are transparent all the way down.
    int clear = 0;
    for (int x = int(0.36f * out.width); x < int(0.51f * out.width); ++x) {
      bool any = false;
      for (int y = 0; y < out.height && !any; ++y) any = Px(out, x, y)[3] != 0;
      clear += !any;
    }
    return clear;
  };
  EXPECT_GT(clearColumns(1.0f), 0) << "the cards touch or overlap";
  EXPECT_EQ(clearColumns(0.0f), 0) << "without the layout the cards should overlap";
}

// The header's ink (a solid label block at full coverage): how many pixels
// show the ink colour and the size of the box around them.
struct Ink {
  int pixels = 0;
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};
Ink HeaderInk(const Picture& out) {
  Ink ink;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const Pixel p = Px(out, x, y);
      if (std::abs(p[0] - 158) > 3 || std::abs(p[1] - 235) > 3 || p[2] < 252 || p[3] != 255) continue;
      ++ink.pixels;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
    }
  return ink;
}

int Opaque(const Picture& out) {
  int n = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) n += Px(out, x, y)[3] == 255;
  return n;
}

// Opaque black card pixels: where the card shows beyond the picture.
int Black(const Picture& out) {
  int n = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const Pixel p = Px(out, x, y);
      n += p[3] == 255 && p[0] < 24 && p[1] < 24 && p[2] < 24;
    }
  return n;
}

TEST(FaceCard, CardsOfFacesAtTheFramesEdgesStayWholeInsideIt) {
  // A 16:9 frame; faces 0.12 x 0.22 of it, whose cards (0.32 x 0.45 in
  // frame heights at Card_Size 0.7) reach past the edge they are near.
  const Picture frame = Flat(480, 270, 90, 90, 90, 255);
  const float tilt = 20.0f * 3.14159265f / 180.0f;
  auto face = [&](float x0, float y0, float roll) {
    const float cx = x0 + 0.06f, cy = y0 + 0.14f, half = 0.025f;
    return MakeFace({x0, y0, x0 + 0.12f, y0 + 0.22f},
                    {cx - half * std::cos(roll), cy - half * std::sin(roll) * 16 / 9,
                     cx + half * std::cos(roll), cy + half * std::sin(roll) * 16 / 9}, 4);
  };
  auto render = [&](const FaceTrack& f) {
    Scene scene;
    scene.width = frame.width;
    scene.height = frame.height;
    scene.faces = {f};
    scene.params = {{"Style", visagrid::kLookFaceCard}, {"Card_Size", 0.7f}, {"Card_Tilt", 1},
                    {"Grain", 0}, {"Text_Noise", 0}, {"Scanlines", 0}};
    scene.feed = Feed::Host;
    scene.labelInk = 1.0f;
    return SharedRig().Render(frame, scene);
  };
  struct Case {
    const char* where;
    float x0, y0, roll;
  } cases[] = {{"top", 0.44f, 0.78f, 0.0f},          {"bottom", 0.44f, 0.0f, 0.0f},
               {"left", 0.0f, 0.35f, 0.0f},          {"right", 0.88f, 0.35f, 0.0f},
               {"top left, rolled", 0.0f, 0.78f, tilt}, {"top right, rolled", 0.88f, 0.78f, -tilt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The same card in the middle of the frame.
    const Picture centred = render(face(0.44f, 0.35f, c.roll));
    const Ink ink = HeaderInk(centred);
    const int card = Opaque(centred);
    ASSERT_GT(ink.pixels, 500) << "the header of a card in the middle";
    ASSERT_EQ(Black(centred), 0);
    const Picture out = render(face(c.x0, c.y0, c.roll));
    // Where the block's edges fall between pixels changes the count a little.
    const Ink shown = HeaderInk(out);
    EXPECT_NEAR(shown.pixels, ink.pixels, 0.15 * ink.pixels) << "the whole header shows";
    EXPECT_NEAR(shown.Width(), ink.Width(), 1.0);
    EXPECT_NEAR(shown.Height(), ink.Height(), 1.0);
    EXPECT_NEAR(Opaque(out), card, 0.02 * card) << "the whole card shows, at its size";
    // The picture moves with the card: beyond its edge the card is black,
    // not the edge pixels drawn out.
    EXPECT_GT(Black(out), 100);
    // Nothing of the card touches the outermost pixel rows and columns.
    int rim = 0;
    for (int x = 0; x < out.width; ++x) rim += Px(out, x, 0)[3] != 0 || Px(out, x, out.height - 1)[3] != 0;
    for (int y = 0; y < out.height; ++y) rim += Px(out, 0, y)[3] != 0 || Px(out, out.width - 1, y)[3] != 0;
    EXPECT_EQ(rim, 0);
  }
}

TEST(FaceCard, LabelsOffLeavesNoRule) {
  const Picture photo = Photo();
  const Params base = {{"Style", visagrid::kLookFaceCard}, {"Card_Tilt", 0}, {"Card_Size", 0.6f}, {"Grain", 0}, {"Text_Noise", 0},
                       {"Scanlines", 0}};
  Params off = base;
  off["Labels"] = 0;
  const FaceTrack face = Astronaut();
  const Picture with = Render(photo, {face}, base);
  const Picture without = Render(photo, {face}, off);
  const PixelRect card = CardPixels(face, with.width, with.height, 0.6f);
  // With an empty label the header draws only the rule: the two renders
  // differ in one thin row across the card's inner width, brighter and
  // bluer with labels on, and nowhere else.
  std::vector<int> rows;
  for (int y = 0; y < with.height; ++y) {
    int lit = 0, total = 0;
    for (int x = int(card.x0) + 8; x < int(card.x1) - 8; ++x, ++total) {
      const Pixel p = Px(with, x, y);
      const Pixel q = Px(without, x, y);
      lit += Diff(p, q) > 2 && p[2] > q[2] && p[2] - q[2] >= p[0] - q[0];
    }
    if (lit > 0.9 * total) rows.push_back(y);
  }
  ASSERT_FALSE(rows.empty()) << "no rule with labels on";
  EXPECT_LE(rows.back() - rows.front(), 2);
  EXPECT_GT(rows.front(), card.y0 + 0.75f * (card.y1 - card.y0)) << "the rule sits under the label at the top";
  int elsewhere = 0;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x)
      if (y < rows.front() - 1 || y > rows.back() + 1) elsewhere += Diff(Px(with, x, y), Px(without, x, y)) > 2;
  EXPECT_EQ(elsewhere, 0);
}

// ---------------------------------------------------------------- Panels

TEST(Panels, OnePanelPerFaceInTheTopStripAtMostAFifthOfTheHeightWide) {
  // 2:1 frame: one face gets the 0.11 cap; eight faces get 0.42 of a slot.
  const Picture wide = Flat(512, 256, 90, 90, 90, 255);
  for (int n : {1, 8}) {
    SCOPED_TRACE(n);
    std::vector<FaceTrack> faces;
    for (int i = 0; i < n; ++i) {
      const float x = 0.05f + 0.11f * i;
      faces.push_back(MakeFace({x, 0.2f, x + 0.08f, 0.4f}, {x + 0.02f, 0.33f, x + 0.06f, 0.33f}, i));
    }
    const Picture out = Render(wide, faces, {{"Style", visagrid::kLookPanels}, {"Labels", 0}});
    const float slot = 2.0f / n, half = std::min(0.42f * slot, 0.11f);
    const int row = int(0.86f * out.height);
    // Yellow outline columns along the strip's middle row.
    std::vector<int> edges;
    for (int x = 0; x < out.width; ++x)
      if (Yellowish(Px(out, x, row)) && (edges.empty() || x > edges.back() + 2)) edges.push_back(x);
    ASSERT_EQ(edges.size(), size_t(2 * n));
    for (int i = 0; i < n; ++i) {
      const float centre = (i + 0.5f) * slot * out.height;
      EXPECT_NEAR(edges[2 * i], centre - half * out.height, 2.5f);
      EXPECT_NEAR(edges[2 * i + 1], centre + half * out.height, 2.5f);
    }
  }
}

TEST(Panels, CropsStayOpaqueWhileOutlinesFadeWithTheFace) {
  const Picture clear = Flat(512, 512, 0, 0, 0, 0);
  const Picture out = Render(clear, {Astronaut(0.5f)}, {{"Style", visagrid::kLookPanels}, {"Labels", 1}});
  const int cx = out.width / 2, cy = int(0.86f * out.height), half = int(0.11f * out.height);
  EXPECT_EQ(Px(out, cx, cy)[3], 255) << "panel crop";
  EXPECT_EQ(Px(out, cx - half / 2, cy + 10)[3], 255);
  int outlineMax = 0;
  for (int x = cx - half - 3; x < cx - half; ++x) outlineMax = std::max<int>(outlineMax, Px(out, x, cy)[3]);
  EXPECT_GT(outlineMax, 64);
  EXPECT_LE(outlineMax, 130) << "the outline of a half-faded face is half transparent";
  // Nothing but the face's graphics on a transparent input.
  EXPECT_EQ(Px(out, 10, 10)[3], 0);
}

// ---------------------------------------------------------------- Circuit

TEST(Circuit, EyeHolesAndMouthStayClearWhileTheRestOfTheOvalIsTraced) {
  const Picture photo = Photo();
  const FaceTrack face = Astronaut();
  const Picture out = Render(photo, {face}, {{"Style", visagrid::kLookCircuit}, {"Box_Pad", 0}});
  const float h = float(out.height);
  const float ed = (face.eyes[2] - face.eyes[0]) * h;
  int changedInHoles = 0, changedInOval = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const bool changed = Diff(Px(out, x, y), Px(photo, x, y)) > 2;
      const float px = x + 0.5f, py = y + 0.5f;
      const float d1 = std::hypot(px - face.eyes[0] * h, py - face.eyes[1] * h);
      const float d2 = std::hypot(px - face.eyes[2] * h, py - face.eyes[3] * h);
      // Face coordinates about (eye midpoint x, box centre y).
      const float fx = (px / h - (face.eyes[0] + face.eyes[2]) / 2) / ((face.box[2] - face.box[0]) / 2);
      const float fy = (py / h - (face.box[1] + face.box[3]) / 2) / ((face.box[3] - face.box[1]) / 2);
      const bool hole = d1 < 0.28f * ed - 1 || d2 < 0.28f * ed - 1;
      const bool mouth = fy < -0.57f && std::abs(fx) < 0.36f;
      if (hole || mouth) changedInHoles += changed;
      else if (std::hypot(fx * 1.05f, fy * 0.85f) < 0.95f) changedInOval += changed;
    }
  EXPECT_EQ(changedInHoles, 0);
  EXPECT_GT(changedInOval, 1000);
}

TEST(Circuit, PatternAndTraceWidthScaleWithTheFace) {
  const Picture grey = Flat(512, 512, 100, 100, 100, 255);
  const FaceTrack small = MakeFace({0.40f, 0.40f, 0.60f, 0.60f}, {0.45f, 0.53f, 0.55f, 0.53f}, 1);
  const FaceTrack large = MakeFace({0.30f, 0.30f, 0.70f, 0.70f}, {0.40f, 0.56f, 0.60f, 0.56f}, 1);
  const Picture a = Render(grey, {small}, {{"Style", visagrid::kLookCircuit}, {"Box_Pad", 0}});
  const Picture b = Render(grey, {large}, {{"Style", visagrid::kLookCircuit}, {"Box_Pad", 0}});
  // Bright trace cores of the small face, looked up at twice the distance
  // from the centre in the large one.
  auto core = [](const Pixel p) { return p[1] > 220 && p[0] > 120 && p[2] < 120; };
  int cores = 0, matched = 0, coreA = 0, coreB = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      coreA += core(Px(a, x, y));
      coreB += core(Px(b, x, y));
      if (!core(Px(a, x, y))) continue;
      ++cores;
      // The scaled pixel centre falls between two pixels of the large face.
      bool hit = false;
      for (int bx : {2 * x - 256, 2 * x - 255})
        for (int by : {2 * y - 256, 2 * y - 255})
          hit = hit || (bx >= 0 && by >= 0 && bx < 512 && by < 512 && core(Px(b, bx, by)));
      matched += hit;
    }
  ASSERT_GT(cores, 200);
  EXPECT_GT(matched, 0.97 * cores);
  // Twice the size in both directions and twice the width: four times the ink.
  EXPECT_NEAR(double(coreB) / coreA, 4.0, 0.6);
}

// ---------------------------------------------------------------- Eye Clone

int GreenOutside(const Picture& out, const FaceTrack& face, float reach) {
  const float h = float(out.height);
  int n = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float d1 = std::hypot(x + 0.5f - face.eyes[0] * h, y + 0.5f - face.eyes[1] * h);
      const float d2 = std::hypot(x + 0.5f - face.eyes[2] * h, y + 0.5f - face.eyes[3] * h);
      if (std::min(d1, d2) > reach) n += Greenish(Px(out, x, y));
    }
  return n;
}

TEST(EyeClone, ClonesZeroDrawsOnlyTheEyeBoxesOverGreyFilm) {
  const Picture photo = Photo();
  const FaceTrack face = Astronaut();
  const float ed = (face.eyes[2] - face.eyes[0]) * photo.height;
  const Picture none = Render(photo, {face}, {{"Style", visagrid::kLookEyeClone}, {"Clones", 0}});
  const Picture many = Render(photo, {face}, {{"Style", visagrid::kLookEyeClone}, {"Clones", 34}});
  EXPECT_EQ(GreenOutside(none, face, 0.6f * ed), 0);
  EXPECT_GT(GreenOutside(many, face, 0.6f * ed), 500);
  int coloured = 0, greenAtEyes = 0;
  const float h = float(none.height);
  for (int y = 0; y < none.height; ++y)
    for (int x = 0; x < none.width; ++x) {
      const Pixel p = Px(none, x, y);
      const float d1 = std::hypot(x + 0.5f - face.eyes[0] * h, y + 0.5f - face.eyes[1] * h);
      const float d2 = std::hypot(x + 0.5f - face.eyes[2] * h, y + 0.5f - face.eyes[3] * h);
      if (std::min(d1, d2) < 0.6f * ed) greenAtEyes += Greenish(p);
      else coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 2;
    }
  EXPECT_GT(greenAtEyes, 50);
  EXPECT_EQ(coloured, 0) << "the frame is black and white apart from the boxes";
}

TEST(EyeClone, CloneRateZeroKeepsTheClonesStill) {
  const Picture photo = Photo();
  // Without grain nothing else in the look changes over time.
  auto frame = [&](float rate, float time) {
    return Render(photo, {Astronaut()}, {{"Style", visagrid::kLookEyeClone}, {"Clone_Rate", rate}, {"Grain", 0}}, time).pixels;
  };
  EXPECT_TRUE(frame(0.0f, 1.0f) == frame(0.0f, 57.3f));
  EXPECT_FALSE(frame(1.5f, 1.0f) == frame(1.5f, 57.3f));
}

// The built-in digits 0-9 as 5 x 5 bitmaps, top-left pixel in bit 24.
const int kDigits[10] = {15324974, 4591758, 31504927, 31496254, 19496002,
                         33060926, 15235630, 32540804, 15252014, 15252526};

TEST(EyeClone, ClonesAreNumberedFrom01To40InTheirTopRightCorners) {
  const Picture grey = Flat(512, 512, 40, 40, 40, 255);
  const FaceTrack face = Astronaut();
  const float size = 3.0f;  // big digits: 21 x 30 pixel cells
  const Picture out = Render(grey, {face}, {{"Style", visagrid::kLookEyeClone}, {"Clones", 40}, {"Label_Size", size}, {"Grain", 0}});
  const std::vector<float> table = SharedRig().CloneTable();
  const float h = float(out.height), px = 1.0f / h;
  // A square frame: P space equals picture coordinates.
  const float ed = std::max(std::hypot(face.eyes[2] - face.eyes[0], face.eyes[3] - face.eyes[1]), 0.01f);
  // A number can be read where no later clone's box or number covers it.
  auto reach = [&](int k, float* x0, float* y0, float* x1, float* y1) {
    const float* t = &table[size_t(k) * 4];
    const float bx = std::max(0.42f * ed * t[2] + 2 * px, 16 * px * size);
    const float by = std::max(0.26f * ed * t[2] + 2 * px, 11 * px * size);
    *x0 = t[0] - bx, *x1 = t[0] + bx, *y0 = t[1] - by, *y1 = t[1] + by;
  };
  int read = 0;
  for (int k = 0; k < 40; ++k) {
    const float* t = &table[size_t(k) * 4];
    const float bhx = 0.42f * ed * t[2], bhy = 0.26f * ed * t[2];
    const float lx = t[0] + bhx - 16 * px * size, ly = t[1] + bhy - 11 * px * size;
    const float cw = 7 * px * size, ch = 10 * px * size;
    bool covered = false;
    for (int later = k + 1; later < 40 && !covered; ++later) {
      float x0, y0, x1, y1;
      reach(later, &x0, &y0, &x1, &y1);
      covered = lx + 2 * cw > x0 && lx < x1 && ly + ch > y0 && ly < y1;
    }
    if (covered || lx < 0 || ly < 0 || lx + 2 * cw > 1 || ly + ch > 1) continue;
    // Sample the middle of each bitmap pixel of both cells.
    int shown[2] = {0, 0};
    for (int cell = 0; cell < 2; ++cell)
      for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
          const float x = (lx + cell * cw + (gx + 0.5f) / 6.0f * cw) * h;
          const float y = (ly + (5 - gy + 0.5f) / 7.0f * ch) * h;
          if (Greenish(Px(out, int(x), int(y)))) shown[cell] |= 1 << (24 - (5 * gy + gx));
        }
    const int number = k + 1;
    EXPECT_EQ(shown[0], kDigits[number / 10]) << "tens of clone " << number;
    EXPECT_EQ(shown[1], kDigits[number % 10]) << "units of clone " << number;
    ++read;
  }
  EXPECT_GE(read, 3) << "too few uncovered clone numbers to read";
}

// ---------------------------------------------------------------- Eye Band

TEST(EyeBand, TintZeroAndBandLengthZeroLeaveTheRestOfThePictureAlone) {
  const Picture photo = Photo();
  const FaceTrack face = Astronaut();
  const float h = float(photo.height);
  const float ed = (face.eyes[2] - face.eyes[0]) * h;
  const float ex = (face.eyes[0] + face.eyes[2]) / 2 * h, ey = face.eyes[1] * h;
  struct Case {
    float length;
    float reachX;  // how far along the eye line the band may reach, pixels
  };
  for (const Case& c : {Case{0.0f, 1.1f * ed + 2}, Case{0.3f, 1.1f * ed + 1.2f * 0.3f * h + 2}}) {
    SCOPED_TRACE(c.length);
    const Picture out = Render(photo, {face}, {{"Style", visagrid::kLookEyeBand}, {"Tint", 0}, {"Band_Length", c.length}});
    int changedOutside = 0, changedCore = 0, changedBeyondCore = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const bool changed = Diff(Px(out, x, y), Px(photo, x, y)) > 1;
        const float dx = std::abs(x + 0.5f - ex), dy = std::abs(y + 0.5f - ey);
        if (dx > c.reachX || dy > 0.6f * ed + 2) changedOutside += changed;
        else if (dx < 1.1f * ed - 2 && dy < 0.6f * ed - 2) changedCore += changed;
        else if (dx > 1.1f * ed + 2) changedBeyondCore += changed;
      }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedCore, 0.95 * (2.2 * ed - 4) * (1.2 * ed - 4));
    if (c.length == 0.0f) EXPECT_EQ(changedBeyondCore, 0);
    else EXPECT_GT(changedBeyondCore, 100) << "the streaks should reach past the core";
  }
}

TEST(EyeBand, SwappedEyeOrderMirrorsTheStripes) {
  const Picture black = Flat(256, 256, 0, 0, 0, 255);
  // The eye line on a pixel boundary, so the mirror maps rows onto rows.
  const float ey = 128.0f / 256.0f;
  const FaceTrack face = MakeFace({0.3f, 0.3f, 0.7f, 0.7f}, {0.4f, ey, 0.6f, ey}, 1);
  const FaceTrack swapped = MakeFace(face.box, {0.6f, ey, 0.4f, ey}, 1);
  const Params params = {{"Style", visagrid::kLookEyeBand}, {"Band_Length", 0}};
  const Picture a = Render(black, {face}, params);
  const Picture b = Render(black, {swapped}, params);
  int mirrored = 0, same = 0, lit = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const Pixel p = Px(a, x, y);
      if (std::max({p[0], p[1], p[2]}) < 20) continue;
      ++lit;
      mirrored += Diff(p, Px(b, x, 255 - y)) <= 3;
      same += Diff(p, Px(b, x, y)) <= 3;
    }
  ASSERT_GT(lit, 2000);
  EXPECT_EQ(mirrored, lit);
  EXPECT_LT(same, 0.5 * lit) << "the stripes should not read the same both ways";
}

}  // namespace
}  // namespace testsupport
