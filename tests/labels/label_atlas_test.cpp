// LabelAtlas in a real GL 4.1 core context: row keys, redraws,
// squeeze, whole-row uploads with 1-byte alignment, restored bindings and
// release, in the synchronous mode that draws a row in the call asking for
// it; then, with the label worker held back by the test, rows that arrive
// frames later without a frame waiting, keep their old text until then,
// drop stale drawings and upload at most a few rows a frame. Every check
// reads the texture back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <future>
#include <thread>

#include "gl/gl.h"
#include "labels/font_catalogue.h"
#include "labels/label_atlas.h"
#include "labels/text_layout.h"
#include "gl_test.h"
#include "held_worker.h"

namespace {

class Atlas : public testsupport::GlTest {
 public:
  // Public doors to the protected helpers, needed by the free function Drawn, which is not a
  // member of the fixture.
  static const labels::FontEntry& EntryAt(size_t i) { return Entry(i); }
  static std::vector<uint8_t> ExpectedRow(const labels::LabelAtlas& atlas, const labels::LabelBitmap& b) {
    return Expected(atlas, b);
  }

 protected:
  static const labels::FontEntry& Entry(size_t i) {
    // The static catalogue lives as long as the process, so references to its entries stay valid
    // across tests.
    static const labels::FontCatalogue c = labels::FixedFontEntries();
    return c[i];
  }
  // The whole texture, top texel row first.
  static std::vector<uint8_t> ReadBack(const labels::LabelAtlas& atlas) {
    // The 0xEE filling keeps a read that delivers nothing from passing as a blank texture.
    std::vector<uint8_t> pixels(size_t(atlas.Width()) * size_t(atlas.RowHeight() * atlas.Rows()), 0xEE);
    GLint previous = 0, pack = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glBindTexture(GL_TEXTURE_2D, atlas.Texture());
    // Rows must arrive without padding because callers index the buffer by width alone. The pack
    // alignment and the binding are put back afterwards, so reading does not disturb the state a
    // test goes on to check.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return pixels;
  }
  // Row r of the texture as an image of width x rowHeight.
  static std::vector<uint8_t> Row(const labels::LabelAtlas& atlas, int r) {
    std::vector<uint8_t> all = ReadBack(atlas);
    size_t size = size_t(atlas.Width()) * size_t(atlas.RowHeight());
    return std::vector<uint8_t>(all.begin() + long(size * size_t(r)), all.begin() + long(size * size_t(r + 1)));
  }
  // What SetRow should have written for the bitmap.
  static std::vector<uint8_t> Expected(const labels::LabelAtlas& atlas, labels::LabelBitmap b) {
    // The bitmap was passed by value, so squeezing it here leaves the caller's copy at its natural
    // width; the wide-text test still needs that width afterwards.
    labels::LabelAtlas::Squeeze(&b, atlas.Width());
    std::vector<uint8_t> row(size_t(atlas.Width()) * size_t(atlas.RowHeight()), 0);
    // Whatever the bitmap does not cover stays zero: a bitmap of 47 lines in a 48-line row leaves
    // the last line blank.
    for (int y = 0; y < std::min(atlas.RowHeight(), b.height); ++y)
      for (int x = 0; x < std::min(atlas.Width(), b.width); ++x)
        row[size_t(y * atlas.Width() + x)] = b.pixels[size_t(y * b.width + x)];
    return row;
  }
};

TEST_F(Atlas, CreateMakesAZeroFilledR8Texture) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  ASSERT_NE(atlas.Texture(), 0u);
  GLint previous = 0, w = 0, h = 0, format = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, atlas.Texture());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  EXPECT_EQ(w, 1024);
  // 24 rows of 48 lines make 1152.
  EXPECT_EQ(h, 1152);
  EXPECT_EQ(format, GL_R8);
  std::vector<uint8_t> all = ReadBack(atlas);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint8_t v) { return v == 0; }));
  const GLuint name = atlas.Texture();
  atlas.Create(1024, 48, 24);  // same values: nothing happens
  EXPECT_EQ(atlas.Texture(), name);
  atlas.Release();
  // GL keeps an error flag until it is read, so this one check covers the calls made before it as
  // well.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Atlas, SameRowTwiceUploadsNothingTheSecondTime) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  const labels::FontEntry& mono = Entry(labels::kLabelDefaultEntry);
  float w = atlas.SetRow(3, mono, "BD26 87");
  labels::LabelBitmap b;
  // An independent drawing serves as the reference. Rows of 48 lines use 39 pixels, so the size
  // must match for the texels to agree.
  ASSERT_TRUE(labels::RenderTrueTypeLabel(mono, "BD26 87", 39, &b));
  EXPECT_EQ(w, float(b.width));
  EXPECT_EQ(atlas.Uploads(), 1u);
  EXPECT_EQ(Row(atlas, 3), Expected(atlas, b));
  EXPECT_EQ(atlas.SetRow(3, mono, "BD26 87"), w);
  // The width came back without another upload, so the unchanged key alone answered the call.
  EXPECT_EQ(atlas.Uploads(), 1u);
  // Other rows stay blank.
  std::vector<uint8_t> row2 = Row(atlas, 2);
  EXPECT_TRUE(std::all_of(row2.begin(), row2.end(), [](uint8_t v) { return v == 0; }));
  // Out of range: width 0, nothing changed.
  EXPECT_EQ(atlas.SetRow(24, mono, "X"), 0.0f);
  EXPECT_EQ(atlas.SetRow(-1, mono, "X"), 0.0f);
  EXPECT_EQ(atlas.Uploads(), 1u);
  atlas.Release();
}

TEST_F(Atlas, AFontChangeRedrawsTheRow) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  atlas.SetRow(0, Entry(6), "Ann");
  std::vector<uint8_t> before = Row(atlas, 0);
  atlas.SetRow(0, Entry(1), "Ann");
  EXPECT_EQ(atlas.Uploads(), 2u);
  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(Entry(1), "Ann", 39, &b));
  EXPECT_EQ(Row(atlas, 0), Expected(atlas, b));
  // Were both faces to draw the same texels, the comparison above could pass without a redraw;
  // this rules that out.
  EXPECT_NE(Row(atlas, 0), before);
  // The key joins entry name, byte 0x1F and text. The literal is split because the escape would
  // otherwise take the "A" of "Ann" as another hex digit.
  EXPECT_EQ(labels::LabelAtlas::RowKey(Entry(1), "Ann"), "Anton (Ostrel)\x1F" "Ann");
  atlas.Release();
}

TEST_F(Atlas, EmptyTextGivesWidthZeroAndABlankRow) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  // The first text must be wide enough to leave something for the empty one to erase.
  EXPECT_GT(atlas.SetRow(5, Entry(6), "A long name that leaves traces"), 300.0f);
  EXPECT_EQ(atlas.SetRow(5, Entry(6), ""), 0.0f);
  EXPECT_EQ(atlas.Uploads(), 2u);  // the blank row is uploaded whole
  std::vector<uint8_t> row = Row(atlas, 5);
  EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t v) { return v == 0; }));
  // A blank row is remembered like any other, so asking for the empty text again costs no upload.
  EXPECT_EQ(atlas.SetRow(5, Entry(6), ""), 0.0f);
  EXPECT_EQ(atlas.Uploads(), 2u);
  atlas.Release();
}

TEST_F(Atlas, ShorterTextLeavesNoTraceOfALongerOne) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  atlas.SetRow(1, Entry(3), "WWWWWWWWWWWW");
  float w = atlas.SetRow(1, Entry(3), "I");
  std::vector<uint8_t> row = Row(atlas, 1);
  // The check starts at the new width and covers all 48 lines, where the twelve wide letters would
  // otherwise still show.
  for (int y = 0; y < 48; ++y)
    for (int x = int(w); x < 1024; ++x) ASSERT_EQ(row[size_t(y * 1024 + x)], 0) << x << "," << y;
  atlas.Release();
}

TEST_F(Atlas, WideTextIsSqueezedToExactly1024AndCentred) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  const std::string text = "SURVEILLANCE SUBJECT 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(Entry(5), text, 39, &b));
  // Without this the text might fit the row and the squeeze would never be exercised.
  ASSERT_GT(b.width, 1024);
  EXPECT_EQ(atlas.SetRow(7, Entry(5), text), 1024.0f);
  std::vector<uint8_t> row = Row(atlas, 7);
  EXPECT_EQ(row, Expected(atlas, b));
  // Squeezed height H' = trunc(47 * 1024 / W), centred: blank lines above and below.
  const float s = 1024.0f / float(b.width);
  const int squeezed = std::max(1, int(47.0f * s));
  const int y0 = (47 - squeezed) / 2;
  // A y0 of 0 would leave the upper blank band empty and its loop would check nothing.
  ASSERT_GT(y0, 0);
  auto lineInk = [&](int y) {
    int ink = 0;
    for (int x = 0; x < 1024; ++x) ink += row[size_t(y * 1024 + x)] != 0;
    return ink;
  };
  for (int y = 0; y < y0; ++y) EXPECT_EQ(lineInk(y), 0) << y;
  for (int y = y0 + squeezed; y < 48; ++y) EXPECT_EQ(lineInk(y), 0) << y;
  int inked = 0;
  for (int y = y0; y < y0 + squeezed; ++y) inked += lineInk(y) > 0;
  // Only half the lines must carry ink, since the font's own space above and below the letters is
  // squeezed along with them.
  EXPECT_GT(inked, squeezed / 2);
  // Ink reaches the right part of the row: the full length is kept.
  int rightmost = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 1024; ++x)
      if (row[size_t(y * 1024 + x)]) rightmost = std::max(rightmost, x);
  // The margin below 1023 allows for blank texels after the last letter, while text cut off or
  // drawn too narrow would still fail.
  EXPECT_GT(rightmost, 1000);
  atlas.Release();
}

TEST_F(Atlas, SqueezeAveragesTheCoveredTexels) {
  labels::LabelBitmap b;
  b.width = 4;
  b.height = 4;
  b.pixels = {0, 100, 200, 40, 10, 20, 30, 60, 255, 255, 0, 0, 1, 2, 3, 4};
  labels::LabelAtlas::Squeeze(&b, 2);  // s = 0.5: H' = 2, y0 = 1
  ASSERT_EQ(b.width, 2);
  ASSERT_EQ(b.height, 4);
  std::vector<uint8_t> expected = {0, 0, (0 + 100 + 10 + 20) / 4, (200 + 40 + 30 + 60) / 4,
                                   (255 + 255 + 1 + 2) / 4, (0 + 0 + 3 + 4) / 4, 0, 0};
  EXPECT_EQ(b.pixels, expected);
}

TEST_F(Atlas, FallbackGlyphReachesTheTexture) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  const labels::FontEntry& bebas = Entry(3);
  // These three bytes encode U+1EC7, one character that the test expects a fallback face to
  // supply.
  atlas.SetRow(0, bebas, "\xE1\xBB\x87");
  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(bebas, "\xE1\xBB\x87", 39, &b));
  std::vector<uint8_t> row = Row(atlas, 0);
  EXPECT_EQ(row, Expected(atlas, b));
  // Comparing with the reference would also succeed if both were blank, so real ink is required
  // too.
  EXPECT_GT(std::count_if(row.begin(), row.end(), [](uint8_t v) { return v > 128; }), 40);
  atlas.Release();
}

TEST_F(Atlas, PixelFaceAndBrandSize) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(2048, 64, 16);
  // Row 15 is the last of the 16, so this upload also reaches the bottom edge of the texture.
  float w = atlas.SetRow(15, Entry(0), "OSTREL");
  EXPECT_EQ(w, float(6 * (6 * 6 + 1)));
  labels::LabelBitmap b;
  labels::RenderPixelLabel("OSTREL", 64, &b);
  EXPECT_EQ(Row(atlas, 15), Expected(atlas, b));
  // TrueType in the brand atlas uses 52 px: 60 texel lines.
  labels::LabelBitmap t;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(Entry(2), "Brand", 52, &t));
  EXPECT_EQ(atlas.SetRow(0, Entry(2), "Brand"), float(t.width));
  EXPECT_EQ(Row(atlas, 0), Expected(atlas, t));
  atlas.Release();
}

TEST_F(Atlas, UnusableFaceGivesABlankRowThatIsNotRetried) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  labels::FontEntry missing;
  missing.name = "Missing";
  missing.path = "/no/such/font.ttf";
  EXPECT_EQ(atlas.SetRow(2, missing, "Name"), 0.0f);
  // The failed drawing still uploads one blank row. That row is then kept under its key, which is
  // why the second request changes nothing.
  EXPECT_EQ(atlas.Uploads(), 1u);
  EXPECT_EQ(atlas.SetRow(2, missing, "Name"), 0.0f);
  EXPECT_EQ(atlas.Uploads(), 1u);
  atlas.Release();
}

// Every option of the Font list on this machine (the process catalogue:
// fixed faces and the scanned font folders) shows a name in the atlas.
TEST_F(Atlas, EveryListedFontDrawsInk) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  const labels::FontCatalogue& list = labels::GetFontCatalogue();
  std::printf("%zu fonts listed\n", list.size());
  for (const labels::FontEntry& entry : list) {
    // One row serves the whole list because the entry name is part of the key: the same text in
    // another font counts as new content.
    atlas.SetRow(0, entry, "Ann 42");
    const std::vector<uint8_t> row = Row(atlas, 0);
    EXPECT_GT(std::count_if(row.begin(), row.end(), [](uint8_t v) { return v > 128; }), 40)
        << entry.name << " (" << entry.path << ")";
  }
  atlas.Release();
}

TEST_F(Atlas, BindingsAndAlignmentAreRestored) {
  GLuint other = 0;
  glGenTextures(1, &other);
  // Unit 3, a bound texture and alignment 8 all differ from GL's defaults, so code that merely
  // reset to defaults instead of restoring would be caught.
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, other);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  atlas.Create(1024, 48, 24);
  atlas.SetRow(0, Entry(6), "X:50 Y:75");
  GLint bound = 0, alignment = 0, unit = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(GLuint(bound), other);
  EXPECT_EQ(alignment, 8);
  EXPECT_EQ(unit, GL_TEXTURE3);
  atlas.Release();
  // Unit 3 is still active here, so this clears the binding made above; only then does the test
  // return to unit 0 and alignment 4.
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &other);
  glActiveTexture(GL_TEXTURE0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Atlas, AfterReleaseTheNextFrameRedrawsEveryRow) {
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);
  const char* texts[] = {"BD26 87", "5B5D 64", "X:50 Y:75"};
  for (int frame = 0; frame < 2; ++frame) {
    atlas.Create(1024, 48, 24);
    for (int r = 0; r < 3; ++r) atlas.SetRow(r, Entry(6), texts[r]);
  }
  // Two frames of three rows give 3 uploads, not 6: calling Create with the same size keeps the
  // rows.
  EXPECT_EQ(atlas.Uploads(), 3u);
  atlas.Release();
  EXPECT_EQ(atlas.Texture(), 0u);
  EXPECT_EQ(atlas.SetRow(0, Entry(6), texts[0]), 0.0f);  // no rows until Create
  atlas.Create(1024, 48, 24);
  for (int r = 0; r < 3; ++r) atlas.SetRow(r, Entry(6), texts[r]);
  // The counter runs on across Release, so three redrawn rows bring it from 3 to 6.
  EXPECT_EQ(atlas.Uploads(), 6u);
  for (int r = 0; r < 3; ++r) {
    labels::LabelBitmap b;
    ASSERT_TRUE(labels::RenderTrueTypeLabel(Entry(6), texts[r], 39, &b));
    EXPECT_EQ(Row(atlas, r), Expected(atlas, b)) << r;
  }
  // A size change re-creates the texture and redraws too.
  atlas.Create(2048, 64, 16);
  EXPECT_EQ(atlas.SetRow(0, Entry(6), texts[0]) > 0.0f, true);
  // One more row after the size change makes 7, even though its font and text are the same as
  // before.
  EXPECT_EQ(atlas.Uploads(), 7u);
  atlas.Release();
}

// The label worker, held.
struct WorkerHeld : testsupport::HeldWorker {
  WorkerHeld() : HeldWorker(labels::LabelWorker()) {}
};

// Entry 6 at 39 pixels is built in, so this reference suits only atlases with 48-line rows whose
// text was set in that same entry.
std::vector<uint8_t> Drawn(const labels::LabelAtlas& atlas, const char* text) {
  labels::LabelBitmap b;
  labels::RenderTrueTypeLabel(Atlas::EntryAt(6), text, 39, &b);
  return Atlas::ExpectedRow(atlas, b);
}

TEST_F(Atlas, RowsArriveFramesLaterAndKeepTheirOldTextWhileTheWorkerIsHeld) {
  labels::LabelAtlas atlas;
  const std::vector<uint8_t> blank(1024 * 48, 0);
  {
    WorkerHeld held;
    // The blank-row checks mean something only if the worker is really held; a running one could
    // finish the drawing between frames.
    ASSERT_TRUE(held.Holding());
    // In these tests a call to Create followed by the SetRow calls stands for one frame.
    for (int frame = 0; frame < 4; ++frame) {
      atlas.Create(1024, 48, 24);
      EXPECT_EQ(atlas.SetRow(0, Entry(6), "Ann"), 0.0f);  // a new row stays empty
    }
    EXPECT_EQ(Row(atlas, 0), blank);
    held.Open();
    EXPECT_FALSE(held.TimedOut());
  }
  atlas.Create(1024, 48, 24);
  const float ann = atlas.SetRow(0, Entry(6), "Ann");
  EXPECT_GT(ann, 0.0f) << "the drawn row is taken at the next frame";
  EXPECT_EQ(Row(atlas, 0), Drawn(atlas, "Ann"));
  {
    WorkerHeld held;
    for (int frame = 0; frame < 4; ++frame) {
      atlas.Create(1024, 48, 24);
      // The returned width belongs to the text still shown, so a caller never pairs the old texels
      // with the new text's width.
      EXPECT_EQ(atlas.SetRow(0, Entry(6), "Roberta"), ann);  // the old text stays
    }
    EXPECT_EQ(Row(atlas, 0), Drawn(atlas, "Ann"));
  }
  atlas.Create(1024, 48, 24);
  // Three and seven letters of a monospaced face differ in width, so an unequal result shows that
  // the new row has been taken.
  EXPECT_NE(atlas.SetRow(0, Entry(6), "Roberta"), ann);
  EXPECT_EQ(Row(atlas, 0), Drawn(atlas, "Roberta"));
  // One upload per text; the frames spent waiting added none.
  EXPECT_EQ(atlas.Uploads(), 2u);
  atlas.Release();
}

TEST_F(Atlas, ADrawingForAnOlderTextIsDroppedQueuedOrFinished) {
  // With false, "Ann" is still waiting in the queue when "Bob" is requested; with true, it is
  // already drawn but no frame has picked it up.
  for (const bool finishedFirst : {false, true}) {
    labels::LabelAtlas atlas;
    {
      WorkerHeld held;
      atlas.Create(1024, 48, 24);
      atlas.SetRow(2, Entry(6), "Ann");
      if (finishedFirst) held.Open();  // drawn, not yet taken
      atlas.Create(1024, 48, 24);
      atlas.SetRow(2, Entry(6), "Bob");
    }
    // The loop is bounded so that a drawing that never arrives fails the checks below instead of
    // hanging the test. It sleeps only while something is outstanding.
    for (int frame = 0; frame < 1000 && atlas.Waiting(); ++frame) {
      atlas.Create(1024, 48, 24);
      atlas.SetRow(2, Entry(6), "Bob");
      if (atlas.Waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Row(atlas, 2), Drawn(atlas, "Bob")) << finishedFirst;
    // Exactly one upload proves that the outdated drawing never reached the texture, which the
    // final texels alone could not show.
    EXPECT_EQ(atlas.Uploads(), 1u) << "Ann was uploaded; finished first: " << finishedFirst;
    atlas.Release();
  }
}

TEST_F(Atlas, AtMostSixFinishedRowsAreUploadedAFrame) {
  labels::LabelAtlas atlas;
  const std::string names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                               "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X"};
  {
    // Leaving this scope must let the queue finish, because the first frame below already expects
    // a full batch.
    WorkerHeld held;
    atlas.Create(1024, 48, 24);
    for (int r = 0; r < 24; ++r) atlas.SetRow(r, Entry(6), names[r]);
  }  // every row drawn
  for (uint64_t frame = 1; frame <= 4; ++frame) {
    atlas.Create(1024, 48, 24);
    for (int r = 0; r < 24; ++r) atlas.SetRow(r, Entry(6), names[r]);
    // The totals must be 6, 12, 18 and 24, and all rows are asked for in every frame so that none
    // is left behind. A different kRowUploadsPerFrame would need another frame count, as the last
    // product has to equal the 24 rows.
    EXPECT_EQ(atlas.Uploads(), frame * labels::kRowUploadsPerFrame);
  }
  EXPECT_FALSE(atlas.Waiting());
  atlas.Release();
}

}  // namespace
