/*
 * Checks the path from read-back pixels to the detector's input and from its raw result to picture
 * coordinates. Bytes are flipped and reordered for the detector; its 16-number face records are
 * then filtered, normalised and read out of a result buffer. Most face tests start from one
 * plausible frontal face and change a few numbers, so a failure points at a single rule.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/core/detector_result.h"

namespace visagrid {
namespace {

TEST(BgrConversion, FlipsReadBackRowsAndSwapsRedAndBlue) {
  // 2 x 2 read-back, bottom row first: R G B A per pixel.
  const std::vector<uint8_t> rgba = {
      1, 2, 3, 4,     5, 6, 7, 8,     // bottom row
      11, 12, 13, 14, 15, 16, 17, 18  // top row
  };
  std::vector<uint8_t> bgr;
  ASSERT_TRUE(ConvertRgbaBottomUpToBgr(rgba, 2, 2, &bgr));
  EXPECT_EQ(bgr, (std::vector<uint8_t>{13, 12, 11, 17, 16, 15, 3, 2, 1, 7, 6, 5}));
}

// 16 bytes hold 2 x 2 pixels, while 2 x 3 needs 24. The -2 x -2 case matters because its product
// also comes to 16 bytes, so a check of the total alone would accept it. A rejected call also
// empties the output, here the earlier 9.
TEST(BgrConversion, RejectsSizesThatDoNotDescribeTheBytes) {
  std::vector<uint8_t> bgr = {9};
  EXPECT_FALSE(ConvertRgbaBottomUpToBgr(std::vector<uint8_t>(16), 2, 3, &bgr));
  EXPECT_TRUE(bgr.empty());
  EXPECT_FALSE(ConvertRgbaBottomUpToBgr({}, 0, 0, &bgr));
  EXPECT_FALSE(ConvertRgbaBottomUpToBgr(std::vector<uint8_t>(16), -2, -2, &bgr));
}

// A plausible frontal face in a 100 x 120 box at (40, 30), detector pixels.
RawFace Frontal() {
  return RawFace{{90, 40, 30, 100, 120,   // score, x, y, w, h
                  65, 70, 115, 70,         // eyes
                  90, 95,                  // nose
                  70, 125, 110, 125, 0}};  // mouth corners, unused
}

// The frontal eyes are 50 px apart in a 100 px wide box. Moving the second eye to x 82 leaves 17
// px, under 0.18 of the width; x 148 gives 83 px, over 0.82. A nose 19 px left of the left eye
// fails and one 17 px left passes.
TEST(StrictFaceTest, KeepsFrontalFacesAndDropsImplausibleOnes) {
  struct Case {
    const char* what;
    int index;
    int16_t value;
    bool passes;
  } cases[] = {
      {"frontal", 0, 90, true},
      {"eyes given right to left", 5, 115, true},  // swapped with index 7 below
      {"profile: eyes closer than 0.18 of the width", 7, 82, false},
      {"eyes nearly as wide as the box", 7, 148, false},
      {"too flat a box", 4, 69, false},
      {"too tall a box", 4, 211, false},
      {"nose above the eyes", 10, 69, false},
      {"nose below the mouth", 10, 126, false},
      {"nose far left of the eyes", 9, 46, false},
      {"nose just inside the left margin", 9, 48, true},
      {"mouth too close to the eyes", 12, 80, false},
  };
  for (const Case& c : cases) {
    RawFace face = Frontal();
    face.v[c.index] = c.value;
    // Completes the swap, leaving the eyes at 115 and 65: the same span, in the opposite order.
    if (c.index == 5) face.v[7] = 65;
    // Both mouth corners go up to 10 px below the eyes, and the nose to 75 so that it still lies
    // between them; otherwise the nose rule could reject the face first.
    if (c.index == 12) face.v[14] = 80, face.v[10] = 75;
    EXPECT_EQ(PassesStrictFaceTest(face), c.passes) << c.what;
  }
  RawFace tilted = Frontal();
  // 55 of 120 px is about 0.458 of the box height.
  tilted.v[8] = 70 + 55;  // second eye 55 px lower: more than 0.45 of the height
  tilted.v[10] = 110, tilted.v[12] = tilted.v[14] = 140;
  EXPECT_FALSE(PassesStrictFaceTest(tilted));
}

TEST(StrictFaceTest, ZeroSizedBoxIsMeasuredAsOnePixel) {
  RawFace face = Frontal();
  face.v[3] = 0;
  face.v[4] = 0;  // 1 x 1: aspect fine, eye span of 50 px far above 0.82
  EXPECT_FALSE(PassesStrictFaceTest(face));
  // All points coincide, so the eye span is 0 and falls below the lower limit, where the face
  // above exceeds the upper one.
  RawFace dot = RawFace{{90, 5, 5, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0}};
  EXPECT_FALSE(PassesStrictFaceTest(dot));
}

// Detector y runs down, so the box bottom at 30 + 120 = 150 becomes the lower edge y0 = 1 -
// 150/300 = 0.5, and the top at 30 becomes y1 = 0.9.
TEST(Normalise, DetectorPixelsBecomePictureCoordinatesWithYUp) {
  const DetectionRecord d = NormaliseFace(Frontal(), 200, 300);
  EXPECT_FLOAT_EQ(d.x0, 40.0f / 200);
  EXPECT_FLOAT_EQ(d.y0, 1.0f - 150.0f / 300);
  EXPECT_FLOAT_EQ(d.x1, 140.0f / 200);
  EXPECT_FLOAT_EQ(d.y1, 1.0f - 30.0f / 300);
  EXPECT_FLOAT_EQ(d.confidence, 0.9f);
  EXPECT_FLOAT_EQ(d.eyes[0], 65.0f / 200);
  EXPECT_FLOAT_EQ(d.eyes[1], 1.0f - 70.0f / 300);
  EXPECT_FLOAT_EQ(d.eyes[2], 115.0f / 200);
  EXPECT_FLOAT_EQ(d.noseMouth[0], 90.0f / 200);
  EXPECT_FLOAT_EQ(d.noseMouth[1], 1.0f - 95.0f / 300);
  EXPECT_FLOAT_EQ(d.noseMouth[2], 90.0f / 200);  // mean of the mouth corners
  EXPECT_FLOAT_EQ(d.noseMouth[3], 1.0f - 125.0f / 300);
  EXPECT_GT(d.eyes[1], d.noseMouth[3]) << "eyes above the mouth in picture space";
}

// Lays out a result as a 32-bit count followed by 32-byte records. The count is set apart from the
// number of records written, and each score is the record's index modulo 100, so a test can tell
// the order. The records have to fit in kDetectorResultBytes after the count.
std::vector<int32_t> ResultBuffer(int32_t count, const RawFace& face, int records) {
  std::vector<int32_t> buffer(kDetectorResultBytes / 4, 0);
  buffer[0] = count;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer.data()) + 4;
  for (int i = 0; i < records; ++i) {
    RawFace numbered = face;
    numbered.v[0] = static_cast<int16_t>(i % 100);
    std::memcpy(bytes + 32 * i, numbered.v, 32);
  }
  return buffer;
}

TEST(ReadDetections, TakesAtMostSixtyFourRecordsInOrder) {
  std::vector<int32_t> buffer = ResultBuffer(70, Frontal(), 70);
  const std::vector<DetectionRecord> list = ReadDetections(buffer.data(), 200, 300, false);
  ASSERT_EQ(list.size(), 64u);
  EXPECT_FLOAT_EQ(list[0].confidence, 0.0f);
  // Record 63 is the last one kept and carries score 63; records 64 to 69 are dropped although the
  // count says 70.
  EXPECT_FLOAT_EQ(list[63].confidence, 0.63f);
}

TEST(ReadDetections, StrictModeFiltersAndFailuresGiveAnEmptyList) {
  RawFace profile = Frontal();
  profile.v[7] = 80;
  std::vector<int32_t> buffer = ResultBuffer(3, Frontal(), 3);
  // Replaces the second record, just past the count and the first one. Its eyes are 15 px apart,
  // 0.15 of the width, so only strict mode drops it.
  std::memcpy(reinterpret_cast<unsigned char*>(buffer.data()) + 4 + 32, profile.v, 32);
  EXPECT_EQ(ReadDetections(buffer.data(), 200, 300, true).size(), 2u);
  EXPECT_EQ(ReadDetections(buffer.data(), 200, 300, false).size(), 3u);
  EXPECT_TRUE(ReadDetections(nullptr, 200, 300, false).empty());
  buffer[0] = -1;
  EXPECT_TRUE(ReadDetections(buffer.data(), 200, 300, false).empty());
}

}  // namespace
}  // namespace visagrid
