/*
 * Checks the text drawn for tracked faces, from parsing the name list to the atlas row and texture
 * rectangle of each label. A frame takes two steps on one FaceLabels: Compose refreshes the
 * read-outs and returns a text per face, then Finish chooses between the built-in digits and the
 * font atlas, fills the label uniforms and takes up the name list. Because the list is taken up
 * last, an edited list shows one frame later. The row tests pass in a writer that only records its
 * calls, so no text has to be rendered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/core/face_labels.h"
#include "plugin/core/label_text.h"
#include "plugin/core/looks.h"

namespace visagrid {
namespace {

using Names = std::vector<std::string>;

// Empty pieces vanish instead of becoming empty names, so "Ann,,Bo" gives two names and a list of
// separators gives none. Spaces inside a name stay, and so do tabs and carriage returns, even at
// its ends.
TEST(ParseNames, SplitsAtCommaBarAndLineFeedAndTrimsOnlySpaces) {
  struct Case {
    std::string text;
    Names names;
  } cases[] = {
      {" Ann , Bo|Cy", {"Ann", "Bo", "Cy"}},
      {"Ann,,Bo", {"Ann", "Bo"}},
      {"Ann,   ,Bo,", {"Ann", "Bo"}},
      {"Ann\nBo Cy", {"Ann", "Bo Cy"}},
      {"\tAnn\r", {"\tAnn\r"}},
      {"", {}},
      {" , | \n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNames(c.text), c.names) << "[" << c.text << "]";
}

TEST(LabelTexts, ScrambledHexTagWithScoreAndReadOuts) {
  // The score and both read-outs are padded to two digits, so 5 becomes 05 and the text keeps its
  // length as the numbers change.
  EXPECT_EQ(IdText(1, 87), "BD26 87");
  EXPECT_EQ(IdText(2, 5), "5B5D 05");
  EXPECT_EQ(XYText(50, 7), "X:50 Y:07");
}

FaceTrack TrackAt(int32_t id, float cx, float cy, float confidence = 0.87f) {
  FaceTrack t;
  t.id = id;
  // The box is built around the centre, since the read-outs are expected to report the centre of
  // the face.
  t.box = {cx - 0.1f, cy - 0.1f, cx + 0.1f, cy + 0.1f};
  t.confidence = confidence;
  return t;
}

TEST(ReadOuts, PercentOfThePictureFromTheTopClampedTo99) {
  struct Case {
    float cx, cy, confidence;
    int x, y, score;
  } cases[] = {
      {0.5f, 0.25f, 0.87f, 50, 75, 87},
      {1.0f, 0.5f, 0.999f, 99, 50, 99},  // right edge and near-certain read 99, not 100
      {-0.2f, 1.3f, 1.0f, 0, 0, 99},
  };
  for (const Case& c : cases) {
    FaceTrack t = TrackAt(1, c.cx, c.cy, c.confidence);
    // Each case has a fresh track at the same time of 10.0 and still gets its values, so the
    // ten-per-second limit applies per track.
    RefreshReadouts(&t, 10.0);
    EXPECT_EQ(t.readX, c.x) << c.cx;
    EXPECT_EQ(t.readY, c.y) << c.cy;
    EXPECT_EQ(t.readScore, c.score) << c.confidence;
  }
}

TEST(ReadOuts, ChangeAtMostTenTimesASecond) {
  FaceTrack t = TrackAt(1, 0.5f, 0.5f);
  RefreshReadouts(&t, 10.0);
  // Only the box is replaced. The track keeps its earlier read-outs, so 0.09 s later it still
  // shows 50, and after 0.11 s the new 70 gets through.
  t.box = TrackAt(1, 0.7f, 0.5f).box;
  RefreshReadouts(&t, 10.09);
  EXPECT_EQ(t.readX, 50);
  RefreshReadouts(&t, 10.11);
  EXPECT_EQ(t.readX, 70);
}

TEST(LabelModes, ComposeNameScoreAndReadOuts) {
  struct Case {
    double mode;
    std::string label;
  } cases[] = {
      {0, "BD26 87"}, {1, "Ann"}, {2, "Ann 87"}, {3, "Ann X:50 Y:75"}, {4, "X:50 Y:75"},
      {7, "X:50 Y:75"}, {1.4, "Ann"}, {2.5, "Ann X:50 Y:75"},
  };
  // No separate score is passed in, so mode 2 has to take its 87 from the end of the id text.
  for (const Case& c : cases)
    EXPECT_EQ(ComposeLabel(c.mode, "Ann", "BD26 87", "X:50 Y:75"), c.label) << c.mode;
}

class Labels : public ::testing::Test {
 protected:
  // One frame: compose, then take up the names as the effect does.
  std::array<std::string, kMaxFaces> Frame(double mode, const std::string& namesText) {
    // The clock moves on by 0.2 s, more than the 0.1 s between read-out changes, so each frame
    // shows current values.
    auto labels = faceLabels.Compose(&tracks, mode, now += 0.2);
    FaceUniformArrays u;
    u.faceCount = static_cast<int>(tracks.size());
    LabelSettings settings;
    settings.labelMode = mode;
    settings.namesText = namesText;
    // Finish comes after Compose, so the labels returned here were still made with the name list
    // of the frame before. No atlas is passed, as these tests look only at the texts.
    faceLabels.Finish(labels, settings, nullptr, &u);
    return labels;
  }

  FaceLabels faceLabels;
  std::vector<FaceTrack> tracks;
  double now = 100.0;
};

TEST_F(Labels, NamesGoToFacesInOrderOfFirstAppearanceAndWrap) {
  tracks = {TrackAt(1, 0.2f, 0.5f)};
  Frame(kLabelIdScore, "Ann, Bo, Cy");  // face 1 takes index 0 though names are not shown
  tracks.push_back(TrackAt(2, 0.4f, 0.5f));
  tracks.push_back(TrackAt(3, 0.6f, 0.5f));
  tracks.push_back(TrackAt(4, 0.8f, 0.5f));
  auto labels = Frame(kLabelNames, "Ann, Bo, Cy");
  EXPECT_EQ(labels[0], "Ann");
  EXPECT_EQ(labels[1], "Bo");
  EXPECT_EQ(labels[2], "Cy");
  // Face 4 has index 3, and 3 modulo the three names is 0, so the list starts over.
  EXPECT_EQ(labels[3], "Ann");
  EXPECT_EQ(labels[4], "");

  // A removed face keeps nobody's name; the others keep theirs.
  tracks.erase(tracks.begin());
  labels = Frame(kLabelNames, "Ann, Bo, Cy");
  // The slot has moved but the face has not changed: face 2 now comes first and keeps index 1,
  // hence Bo.
  EXPECT_EQ(labels[0], "Bo");
  // An edited list renames faces in place, from the next frame on.
  labels = Frame(kLabelNames, "Dee, Eve");
  EXPECT_EQ(labels[0], "Bo");
  labels = Frame(kLabelNames, "Dee, Eve");
  // The indexes stay and only the list is new: face 2 with index 1 reads Eve, and face 3 with
  // index 2 wraps round to Dee.
  EXPECT_EQ(labels[0], "Eve");
  EXPECT_EQ(labels[1], "Dee");
}

TEST_F(Labels, FacesThatLeaveAreForgottenWhileNamesCarryOnInOrder) {
  // Hours of a show: faces pass one after another, a new id each.
  const std::string names[] = {"Ann", "Bo", "Cy"};
  Frame(kLabelNames, "Ann, Bo, Cy");  // the list is taken up after a frame's labels
  for (int id = 1; id <= 300; ++id) {
    tracks = {TrackAt(id, 0.3f, 0.5f), TrackAt(100000 + id, 0.7f, 0.5f)};
    const auto labels = Frame(kLabelNames, "Ann, Bo, Cy");
    // Pair number id takes the indexes 2 x id - 2 and 2 x id - 1. For id 2 these are 2 and 3, so
    // Cy and then Ann: the count carries on although the earlier faces are gone.
    ASSERT_EQ(labels[0], names[(2 * id - 2) % 3]) << id;
    ASSERT_EQ(labels[1], names[(2 * id - 1) % 3]) << id;
  }
  // After 600 faces only the two still in the picture are remembered, so the memory does not grow
  // with the length of a show.
  EXPECT_EQ(faceLabels.Names().FacesKnown(), 2u);
}

TEST_F(Labels, WithoutNamesTheIdTextStandsInForTheName) {
  tracks = {TrackAt(1, 0.5f, 0.25f, 0.87f)};
  EXPECT_EQ(Frame(kLabelNames, "")[0], "BD26 87");
  // The id text already ends in the score, and the mode adds it once more, hence the doubled 87.
  EXPECT_EQ(Frame(kLabelNamesScore, "")[0], "BD26 87 87");
  EXPECT_EQ(Frame(kLabelNamesXY, "")[0], "BD26 87 X:50 Y:75");
}

TEST(AtlasDecision, BuiltInDigitsOnlyForIdAndScoreInThePixelFontOutsideFaceCard) {
  struct Case {
    double mode, font, style;
    int catalogue;
    bool atlas;
    int font_index;
  } cases[] = {
      {0, 0, kLookSurveillance, 12, false, 0}, {0, 0, kLookPanels, 12, false, 0},
      {0, 0, kLookFaceCard, 12, true, 6},      {1, 0, kLookSurveillance, 12, true, 6},
      {4, 0, kLookSurveillance, 12, true, 6},  {0, 3, kLookSurveillance, 12, true, 3},
      {2, 8, kLookFaceCard, 12, true, 8},      {0, 99, kLookSurveillance, 12, true, 11},
      {1, 0, kLookSurveillance, 4, true, 3},   {0, 0, kLookFaceCard, 4, true, 3},
      {1, 0, kLookSurveillance, 0, false, 0},  {0, -2, kLookSurveillance, 12, false, 0},
      {0, 0, kLookFaceCard - 0.4, 12, true, 6},  // rounds to Face Card
  };
  for (const Case& c : cases) {
    const LabelAtlasChoice choice = DecideLabelAtlas(c.mode, c.font, c.style, c.catalogue);
    EXPECT_EQ(choice.useAtlas, c.atlas) << c.mode << " " << c.font << " " << c.style;
    // Without the atlas the font index has no use, so the 0 in those rows is not checked.
    if (c.atlas) {
      EXPECT_EQ(choice.fontIndex, c.font_index) << c.mode << " " << c.font;
    }
  }
}

// Records what the labels ask of the atlas, answering with a fixed width per
// text length the way a monospace font would.
class RecordingRows : public LabelRowWriter {
 public:
  void Create(int width, int rowHeight, int rowCount) override {
    created = {width, rowHeight, rowCount};
  }
  int SetRow(int row, int fontIndex, const std::string& text) override {
    rows.push_back({row, fontIndex, text});
    return static_cast<int>(text.size()) * pixelsPerChar;
  }
  struct Row {
    int row, font;
    std::string text;
  };
  std::array<int, 3> created{};
  std::vector<Row> rows;
  int pixelsPerChar = 20;
};

TEST(AtlasRows, EachFaceGetsItsRowAndRectangle) {
  FaceLabels faceLabels;
  std::vector<FaceTrack> tracks = {TrackAt(1, 0.5f, 0.25f), TrackAt(2, 0.3f, 0.3f)};
  auto labels = faceLabels.Compose(&tracks, kLabelIdScore, 1.0);
  labels[1] = "";  // renders nothing
  FaceUniformArrays u;
  u.faceCount = 2;
  RecordingRows atlas;
  LabelSettings settings;
  // A font other than 0 is what brings in the atlas here, since id and score would otherwise use
  // the built-in digits.
  settings.font = 3;
  settings.catalogueSize = 12;
  const LabelAtlasChoice choice = faceLabels.Finish(labels, settings, &atlas, &u);
  EXPECT_TRUE(choice.useAtlas);
  EXPECT_EQ(atlas.created, (std::array<int, 3>{1024, 48, 24}));
  // The empty label is written too, so that its row holds no text left from an earlier frame.
  ASSERT_EQ(atlas.rows.size(), 2u);
  EXPECT_EQ(atlas.rows[0].row, 0);
  EXPECT_EQ(atlas.rows[0].font, 3);
  EXPECT_EQ(atlas.rows[0].text, "BD26 87");
  EXPECT_EQ(u.fontLabels, 1.0f);
  EXPECT_FLOAT_EQ(u.labelUV[0], 0.0f);
  EXPECT_FLOAT_EQ(u.labelUV[1], 0.0f);
  // Seven characters at 20 pixels each fill 140 of the 1024 pixels across; one row is 48 of the 24
  // x 48 = 1152 pixels down.
  EXPECT_FLOAT_EQ(u.labelUV[2], 140.0f / 1024);
  EXPECT_FLOAT_EQ(u.labelUV[3], 48.0f / 1152);
  // The empty label keeps a sliver 1/128 wide in its own row.
  EXPECT_FLOAT_EQ(u.labelUV[5], 48.0f / 1152);
  EXPECT_FLOAT_EQ(u.labelUV[6], 1.0f / 128);
  EXPECT_FLOAT_EQ(u.labelUV[7], 96.0f / 1152);
  EXPECT_EQ(u.labelUV[8], 0.0f);
}

TEST(AtlasRows, NarrowLabelsSpanOne128thOfTheAtlas) {
  struct Case {
    int width;
    float u1;
  } cases[] = {{0, 1.0f / 128}, {7, 1.0f / 128}, {8, 8.0f / 1024}, {1024, 1.0f}};
  // Eight pixels are exactly 1/128 of the width, so 7 is raised to that minimum and 8 is the first
  // width taken as it is. The rectangle therefore never has zero width.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(LabelUV(23, c.width)[2], c.u1) << c.width;
  EXPECT_FLOAT_EQ(LabelUV(23, 100)[1], 1104.0f / 1152);
  EXPECT_FLOAT_EQ(LabelUV(23, 100)[3], 1.0f);
}

TEST(AtlasRows, BuiltInLabelsLeaveTheAtlasAlone) {
  FaceLabels faceLabels;
  std::vector<FaceTrack> tracks = {TrackAt(1, 0.5f, 0.25f)};
  auto labels = faceLabels.Compose(&tracks, kLabelIdScore, 1.0);
  FaceUniformArrays u;
  u.faceCount = 1;
  // The rectangles start out non-zero, so the zeros at the end show that Finish clears them and
  // does not merely leave them alone.
  u.labelUV.fill(0.5f);
  RecordingRows atlas;
  LabelSettings settings;
  settings.catalogueSize = 12;
  EXPECT_FALSE(faceLabels.Finish(labels, settings, &atlas, &u).useAtlas);
  EXPECT_TRUE(atlas.rows.empty());
  EXPECT_EQ(atlas.created, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(u.fontLabels, 0.0f);
  for (float v : u.labelUV) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace visagrid
