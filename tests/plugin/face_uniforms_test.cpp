/*
 * Checks how face tracks are packed into flat arrays, how overlapping face cards are shifted apart
 * or back into the picture, and that the card constants reach the shader text unchanged. The card
 * tests share a fixture whose frame packs the tracks afresh and then lets the layout write its
 * shifts into the packed arrays. The layout remembers eased offsets by face id from frame to
 * frame, so a test of final positions runs many frames first, while a test of the easing looks at
 * a single one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/core/card_geometry.h"
#include "plugin/core/card_layout.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"

namespace visagrid {
namespace {

// The eyes and noseMouth values are plain counters rather than positions, so a packed element
// shows which field and component it came from.
FaceTrack Track(int32_t id, float x0, float y0, float x1, float y1, float alpha = 1.0f) {
  FaceTrack t;
  t.id = id;
  t.box = {x0, y0, x1, y1};
  t.alpha = alpha;
  t.confidence = 0.8f;
  t.age = 2.5f;
  t.eyes = {1, 2, 3, 4};
  t.noseMouth = {5, 6, 7, 8};
  return t;
}

TEST(FaceUniforms, PackTracksInListOrderWithThePaddedBox) {
  const std::vector<FaceTrack> tracks = {Track(7, 0.25f, 0.5f, 0.5f, 1.0f),
                                         Track(9, 0.0f, 0.0f, 0.125f, 0.25f, 0.5f)};
  // The pad is a share of the box size, split evenly over both sides: 0.25 of a width of 0.25 adds
  // 0.03125 left and right, giving 0.21875 to 0.53125. Nothing is clamped to the picture, as the
  // top of 1.25 at pad 1 shows. The fractions are exact in binary, so the boxes can be compared
  // for equality.
  struct Case {
    float pad;
    std::array<float, 4> box;
  } cases[] = {{0.0f, {0.25f, 0.5f, 0.5f, 1.0f}},
               {1.0f, {0.125f, 0.25f, 0.625f, 1.25f}},
               {0.25f, {0.21875f, 0.4375f, 0.53125f, 1.0625f}}};
  for (const Case& c : cases) {
    const FaceUniformArrays u = PackFaceUniforms(tracks, c.pad);
    EXPECT_EQ(u.Box(0), c.box) << c.pad;
  }
  const FaceUniformArrays u = PackFaceUniforms(tracks, 0.25f);
  EXPECT_EQ(u.faceCount, 2);
  // Elements 4 to 7 belong to the second face: alpha, id, confidence and age, in that order, with
  // the id stored as a float.
  EXPECT_EQ((std::array<float, 4>{u.faceInfo[4], u.faceInfo[5], u.faceInfo[6], u.faceInfo[7]}),
            (std::array<float, 4>{0.5f, 9.0f, 0.8f, 2.5f}));
  EXPECT_EQ(u.faceEyes[6], 3.0f);
  EXPECT_EQ(u.faceNM[7], 8.0f);
  // Two faces fill elements 0 to 7 of each array; from the third slot on, the rest must be zero.
  for (size_t i = 8; i < u.faceBox.size(); ++i) {
    ASSERT_EQ(u.faceBox[i], 0.0f);
    ASSERT_EQ(u.faceInfo[i], 0.0f);
    ASSERT_EQ(u.faceEyes[i], 0.0f);
    ASSERT_EQ(u.faceNM[i], 0.0f);
  }
}

TEST(FaceUniforms, NoFacesGiveZeroArraysAndAtMost24AreTaken) {
  const FaceUniformArrays none = PackFaceUniforms({}, 0.25f);
  EXPECT_EQ(none.faceCount, 0);
  for (float v : none.faceBox) ASSERT_EQ(v, 0.0f);
  std::vector<FaceTrack> many;
  for (int i = 0; i < 30; ++i) many.push_back(Track(i + 1, 0.1f, 0.1f, 0.2f, 0.2f));
  const FaceUniformArrays full = PackFaceUniforms(many, 0.0f);
  EXPECT_EQ(full.faceCount, 24);
  // Element 93 is the id in the last slot. The ids count up from 1 in list order, so 24 here means
  // the first 24 tracks were kept and the last six dropped.
  EXPECT_EQ(full.faceInfo[23 * 4 + 1], 24.0f);
}

class Cards : public ::testing::Test {
 protected:
  Cards() {
    settings.style = kLookFaceCard;
    settings.viewportWidth = 1000;
    settings.viewportHeight = 1000;
  }
  // One frame; returns the card offsets of the first faces.
  FaceUniformArrays Frame() {
    // Packing has to come first, since it builds the arrays into which Apply writes the shifts.
    // They start new each frame, so only the layout itself can carry an offset over.
    FaceUniformArrays u = PackFaceUniforms(tracks, settings.boxPad);
    layout.Apply(tracks, settings, &u);
    return u;
  }
  FaceUniformArrays Settle() {
    // Each frame closes a quarter of the distance left, so 81 frames leave about 0.75 to the power
    // of 81, or 1e-10, of it, far below the tolerances used.
    for (int i = 0; i < 80; ++i) Frame();
    return Frame();
  }

  CardLayout layout;
  CardLayoutSettings settings;
  std::vector<FaceTrack> tracks;
};

// Two faces 0.2 wide at the same x, square viewport: the padded box undone
// gives a face 0.2 wide, 0.16 high-equivalent, so a card 0.43 wide; pushed
// apart until 6 % wider than touching: 0.4558 in all, half each.
constexpr float kHalfPush = 0.2279f;

TEST_F(Cards, SameXFacesArePushedApartByHalfTheOverlapEach) {
  // Both faces are centred on x 0.5, and the one first in the list goes left. cardOff holds x and
  // y per face, so elements 0 and 2 are the sideways shifts; the first frame moves 0.25 x 0.2279 =
  // 0.05698.
  tracks = {Track(1, 0.4f, 0.4f, 0.6f, 0.6f), Track(2, 0.4f, 0.45f, 0.6f, 0.65f)};
  const FaceUniformArrays first = Frame();
  EXPECT_NEAR(first.cardOff[0], -kHalfPush * 0.25f, 1e-5f) << "eases a quarter per frame";
  EXPECT_NEAR(first.cardOff[2], kHalfPush * 0.25f, 1e-5f);
  EXPECT_EQ(first.cardOff[1], 0.0f);
  const FaceUniformArrays settled = Settle();
  EXPECT_NEAR(settled.cardOff[0], -kHalfPush, 1e-4f);
  EXPECT_NEAR(settled.cardOff[2], kHalfPush, 1e-4f);
  EXPECT_EQ(settled.cardOff[3], 0.0f);
}

TEST_F(Cards, CardsApartVerticallyStayPutEvenWhenTheirXRangesOverlap) {
  // Half-size cards (0.3 high) that lie inside the frame where they are.
  settings.cardSize = 0.5f;
  // Unrolled, these cards span y 0.084 to 0.382 and 0.634 to 0.932, so they never meet, although
  // their centres are only 0.05 apart in x and each is 0.215 wide.
  tracks = {Track(1, 0.4f, 0.1f, 0.6f, 0.3f), Track(2, 0.45f, 0.65f, 0.65f, 0.85f)};
  const FaceUniformArrays u = Settle();
  EXPECT_EQ(u.cardOff[0], 0.0f);
  EXPECT_EQ(u.cardOff[2], 0.0f);
}

TEST_F(Cards, SpacingScalesTheShiftAndZeroDropsTheLayout) {
  tracks = {Track(1, 0.4f, 0.4f, 0.6f, 0.6f), Track(2, 0.4f, 0.4f, 0.6f, 0.6f)};
  settings.cardSpacing = 0.5f;
  EXPECT_NEAR(Settle().cardOff[2], kHalfPush * 0.5f, 1e-4f);
  // A spacing of 0.001 still counts as off. Switching off acts at once, without easing back, and
  // forgets the remembered offsets.
  for (float off : {0.0f, 0.001f}) {
    settings.cardSpacing = off;
    const FaceUniformArrays u = Frame();
    EXPECT_EQ(u.cardOff[2], 0.0f) << off;
    EXPECT_TRUE(layout.OffsetById().empty()) << off;
  }
  // Turned back on, offsets ease in again from zero.
  settings.cardSpacing = 1.0f;
  EXPECT_NEAR(Frame().cardOff[2], kHalfPush * 0.25f, 1e-5f);
}

TEST_F(Cards, ZeroHeightViewportUsesSixteenByNine) {
  tracks = {Track(1, 0.4f, 0.4f, 0.6f, 0.6f), Track(2, 0.4f, 0.4f, 0.6f, 0.6f)};
  // A height of 0 gives no aspect ratio to work with. The ratio matters because offsets are
  // measured in picture heights, so the same box needs a larger shift in a wider picture.
  settings.viewportHeight = 0;
  // Face 0.2 x 1.7778 wide: card 0.76444, half the 6 % wider push 0.40516.
  EXPECT_NEAR(Settle().cardOff[2], 0.40516f, 1e-4f);
}

TEST_F(Cards, FaintFacesNeitherPushNorArePushed) {
  // The third face lies right on the other two, but its alpha of 0.04 is too faint to take part,
  // so the pair must settle where it would without it.
  tracks = {Track(1, 0.4f, 0.4f, 0.6f, 0.6f), Track(2, 0.4f, 0.4f, 0.6f, 0.6f),
            Track(3, 0.4f, 0.4f, 0.6f, 0.6f, 0.04f)};
  const FaceUniformArrays u = Settle();
  EXPECT_NEAR(u.cardOff[0], -kHalfPush, 1e-4f);
  EXPECT_NEAR(u.cardOff[2], kHalfPush, 1e-4f);
  EXPECT_EQ(u.cardOff[4], 0.0f);
}

TEST_F(Cards, OtherLooksAndLoneFacesClearTheRememberedOffsets) {
  tracks = {Track(1, 0.4f, 0.4f, 0.6f, 0.6f), Track(2, 0.4f, 0.4f, 0.6f, 0.6f)};
  Frame();
  ASSERT_EQ(layout.OffsetById().size(), 2u);
  settings.style = kLookFlowerVeil;
  EXPECT_EQ(Frame().cardOff[2], 0.0f);
  EXPECT_TRUE(layout.OffsetById().empty());
  settings.style = kLookFaceCard;
  // Fills the memory again, so that finding it empty after the pop shows that a lone face clears
  // it too.
  Frame();
  tracks.pop_back();
  EXPECT_EQ(Frame().cardOff[0], 0.0f);
  EXPECT_TRUE(layout.OffsetById().empty());
}

// The card of a face box 0.2 wide in the square viewport: 0.43 wide, 0.597
// high, centred 0.0657 above the face; kept 3 pixels (0.003) in from the edges.
constexpr float kHalfW = 0.215f, kHalfH = 0.215f / 0.72f, kLift = 0.11f * 0.43f / 0.72f, kMargin = 0.003f;

TEST_F(Cards, EveryCardIsMovedJustInsideTheFrameAndOneTooLargeIsCentred) {
  // Eyes along the diagonal: a roll of 0.6 rad at Card_Tilt 1.
  const float c = std::cos(0.6f), s = std::sin(0.6f);
  // Half the width and height of the upright rectangle around the rolled card, which is what has
  // to fit into the frame: 0.215 x 0.8253 + 0.2986 x 0.5646 = 0.3461 wide and 0.3679 high.
  const float rolledW = kHalfW * c + kHalfH * s, rolledH = kHalfW * s + kHalfH * c;
  struct Case {
    const char* where;
    std::array<float, 4> box;
    float cardSize, tilt;
    float offX, offY;
  } cases[] = {
      {"middle", {0.4f, 0.3f, 0.6f, 0.5f}, 1, 0, 0, 0},
      {"top", {0.4f, 0.75f, 0.6f, 0.95f}, 1, 0, 0, (1 - kMargin - kHalfH) - (0.85f + kLift)},
      {"bottom", {0.4f, 0.0f, 0.6f, 0.2f}, 1, 0, 0, (kMargin + kHalfH) - (0.1f + kLift)},
      {"left", {0.0f, 0.3f, 0.2f, 0.5f}, 1, 0, (kMargin + kHalfW) - 0.1f, 0},
      {"right", {0.85f, 0.3f, 1.05f, 0.5f}, 1, 0, (1 - kMargin - kHalfW) - 0.95f, 0},
      {"top left, rolled", {0.0f, 0.8f, 0.2f, 1.0f}, 1, 1, (kMargin + rolledW) - 0.1f,
       (1 - kMargin - rolledH) - (0.9f + kLift)},
      {"larger than the frame", {0.1f, 0.1f, 0.3f, 0.3f}, 3, 0, 0.5f - 0.2f, 0.5f - (0.2f + 3 * kLift)},
  };
  // The cases share one layout and the face id 1, so an offset carried over from the case before
  // would show up as a wrong position.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    settings.cardSize = k.cardSize;
    settings.cardTilt = k.tilt;
    FaceTrack face = Track(1, k.box[0], k.box[1], k.box[2], k.box[3]);
    face.eyes = {0.45f, 0.35f, 0.55f, 0.45f};
    tracks = {face};
    // A lone face: no spacing, and no easing of the move into the frame.
    const FaceUniformArrays u = Frame();
    EXPECT_NEAR(u.cardOff[0], k.offX, 1e-5f);
    EXPECT_NEAR(u.cardOff[1], k.offY, 1e-5f);
    settings.cardSpacing = 0.0f;  // nor with the spacing off
    EXPECT_NEAR(Frame().cardOff[1], k.offY, 1e-5f);
    // The settings outlive this pass of the loop, so the spacing is put back for the next case.
    settings.cardSpacing = 1.0f;
  }
}

TEST_F(Cards, CardsMovedIntoTheFrameThatNowOverlapAreSlidApart) {
  // Half-size cards, 0.3 high: the upper one, moved down from the top edge,
  // now overlaps the lower one, which it did not where its face is.
  settings.cardSize = 0.5f;
  settings.cardTilt = 0.0f;
  // Where its face is, the upper card spans y 0.794 to 1.092, clear of the lower one, which ends
  // at 0.732. Moved inside the frame it starts at 0.698, and the two overlap.
  tracks = {Track(1, 0.4f, 0.82f, 0.6f, 1.0f), Track(2, 0.4f, 0.45f, 0.6f, 0.65f)};
  const FaceUniformArrays u = Settle();
  EXPECT_LT(u.cardOff[1], 0.0f) << "moved down into the frame";
  // The distance is taken without its sign, so the test does not fix which card goes left.
  EXPECT_NEAR(std::fabs(u.cardOff[2] - u.cardOff[0]), 2 * kHalfW * 0.5f * card::kGapFactor, 1e-4f)
      << "slid apart until they no longer overlap";
}

TEST_F(Cards, CardsAtAnEdgeAreSlidApartAlongItNotPastIt) {
  settings.cardTilt = 0.0f;
  tracks = {Track(1, 0.0f, 0.3f, 0.2f, 0.5f), Track(2, 0.0f, 0.3f, 0.2f, 0.5f)};
  const FaceUniformArrays u = Settle();
  // The first card against the left edge, the second beside it with the gap.
  EXPECT_NEAR(u.cardOff[0], (kMargin + kHalfW) - 0.1f, 1e-4f);
  // The first card cannot give way past the edge, so the second takes the whole separation instead
  // of half of it.
  EXPECT_NEAR(u.cardOff[2], (kMargin + kHalfW) + 2 * kHalfW * card::kGapFactor - 0.1f, 1e-4f);
}

TEST_F(Cards, RememberedOffsetsAreDroppedPastSixtyFour) {
  // Each frame brings two new ids, so the 33rd frame, with ids 65 and 66, is the first that could
  // take the memory past 64.
  for (int32_t id = 1; id <= 70; id += 2) {
    tracks = {Track(id, 0.4f, 0.4f, 0.6f, 0.6f), Track(id + 1, 0.4f, 0.4f, 0.6f, 0.6f)};
    const FaceUniformArrays u = Frame();
    EXPECT_LE(layout.OffsetById().size(), 64u);
    EXPECT_NEAR(u.cardOff[2], kHalfPush * 0.25f, 1e-5f) << "this frame keeps its offsets";
  }
}

TEST(CardGeometryGlsl, EmitsTheSameNumbersAsFloatLiterals) {
  const std::string glsl = CardGeometryGlsl();
  struct Case {
    const char* name;
    float value;
  } cases[] = {{"CARD_WIDTH_PER_FACE", card::kWidthPerFace},
               {"CARD_FACE_HEIGHT_SHARE", card::kFaceHeightShare},
               {"CARD_CENTRE_LIFT", card::kCentreLift},
               {"CARD_MIN_ASPECT", card::kMinCardAspect},
               {"CARD_MAX_ROLL", card::kMaxRoll}};
  for (const Case& c : cases) {
    const std::string prefix = std::string("const float ") + c.name + " = ";
    const size_t at = glsl.find(prefix);
    // The search must succeed before the substr below, which would otherwise start from a
    // meaningless position.
    ASSERT_NE(at, std::string::npos) << c.name;
    const std::string literal = glsl.substr(at + prefix.size(), glsl.find(';', at) - at - prefix.size());
    // Without a decimal point GLSL would read the literal as an integer.
    EXPECT_NE(literal.find('.'), std::string::npos) << literal;
    // Exact equality means the text carries enough digits to give back the same float, so shader
    // and C++ geometry cannot drift apart by rounding.
    EXPECT_EQ(std::strtof(literal.c_str(), nullptr), c.value) << c.name;
  }
  EXPECT_NE(glsl.find("vec4 cardRect(vec4 faceBox"), std::string::npos);
}

}  // namespace
}  // namespace visagrid
