// Text layouts: DecodeUtf8, the TrueType layout with its fallback
// face and kerning, the glyph cache with its subpixel buckets and reset, the
// pixel face, and the guard in front of stb_truetype on malformed fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

#include "font_fixtures.h"
#include "labels/font_catalogue.h"
#include "labels/font_face.h"
#include "labels/glyph_raster.h"
#include "labels/text_layout.h"

namespace {
using namespace fixtures;
using labels::DecodeUtf8;

const labels::FontCatalogue& Fixed() {
  static const labels::FontCatalogue c = labels::FixedFontEntries();
  return c;
}
const labels::FontEntry& Entry(const std::string& family) {
  for (const auto& e : Fixed())
    if (e.name == family + " (Ostrel)") return e;
  throw std::runtime_error(family);
}

TEST(DecodeUtf8, ExactlyAsSpecified) {
  using V = std::vector<uint32_t>;
  EXPECT_EQ(DecodeUtf8(""), V{});
  EXPECT_EQ(DecodeUtf8("A\xC3"), (V{0x41, 0xC3}));  // lone lead byte at the end
  EXPECT_EQ(DecodeUtf8("\xC3\xA9"), V{0xE9});
  EXPECT_EQ(DecodeUtf8("\xE1\xBB\x87"), V{0x1EC7});
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), V{0x1F600});
  EXPECT_EQ(DecodeUtf8("\x80z"), (V{0x80, 0x7A}));      // stray continuation byte
  EXPECT_EQ(DecodeUtf8("\xE1\xBB"), V{0x7B});           // truncated: falls to the 2-byte form
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98"), V{0x7D8});  // 4-byte lead, 3 bytes left: the 3-byte form
  EXPECT_EQ(DecodeUtf8("\xC3("), V{(0x03u << 6) | (0x28u & 0x3F)});  // continuation not validated
  EXPECT_EQ(DecodeUtf8("\xFF\x80\x80\x80"), V{(7u << 18)});
}

TEST(TrueTypeLayout, HeightAndBaselineOfEveryEmbeddedFace) {
  for (size_t i = 1; i < 9; ++i) {
    labels::LabelBitmap b;
    ASSERT_TRUE(labels::RenderTrueTypeLabel(Fixed()[i], "Hg", 39, &b)) << Fixed()[i].name;
    EXPECT_EQ(b.height, 47) << Fixed()[i].name;
    ASSERT_TRUE(labels::RenderTrueTypeLabel(Fixed()[i], "Hg", 52, &b));
    EXPECT_EQ(b.height, 60) << Fixed()[i].name;
    EXPECT_EQ(b.pixels.size(), size_t(b.width) * size_t(b.height));
  }
  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(Entry("Anton"), "", 39, &b));
  EXPECT_EQ(b.width, 12);  // trunc(4 + 0) + 8
  EXPECT_EQ(b.height, 47);
}

// The layout recomputed from the face's own figures, for one face and no fallback.
float AdvanceSum(const labels::FontFace& f, const std::string& text, float scale, bool kerning) {
  std::vector<uint32_t> cps = DecodeUtf8(text);
  float sum = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    int g = f.GlyphIndex(cps[i]), adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f.info, g, &adv, &lsb);
    if (kerning && i + 1 < cps.size()) adv += stbtt_GetGlyphKernAdvance(&f.info, g, f.GlyphIndex(cps[i + 1]));
    sum += float(adv) * scale;
  }
  return sum;
}

TEST(TrueTypeLayout, WidthFollowsAdvancesWithKerningWithinOneFace) {
  const labels::FontEntry& e = Entry("Anton");
  const auto fHeld = labels::LoadFontFace(e);
  const labels::FontFace& f = *fHeld;
  const float scale = 39.0f / float(f.tables.ascent - f.tables.descent);
  int A = f.GlyphIndex('A'), V = f.GlyphIndex('V');
  ASSERT_LT(stbtt_GetGlyphKernAdvance(&f.info, A, V), 0) << "Anton kerns AV";
  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(e, "AVAVAV", 39, &b));
  EXPECT_EQ(b.width, int(std::floor(4.0f + AdvanceSum(f, "AVAVAV", scale, true))) + 8);
  EXPECT_LT(b.width, int(std::floor(4.0f + AdvanceSum(f, "AVAVAV", scale, false))) + 8);
}

// Draws one glyph the way step 9 of the layout does.
void Stamp(const labels::GlyphBitmap& g, int ix, int baseline, labels::LabelBitmap* b) {
  for (int gy = 0; gy < g.height; ++gy)
    for (int gx = 0; gx < g.width; ++gx) {
      int x = ix + g.xOffset + gx, y = baseline + g.yOffset + gy;
      if (x < 0 || y < 0 || x >= b->width || y >= b->height) continue;
      uint8_t& t = b->pixels[size_t(y) * size_t(b->width) + size_t(x)];
      t = std::max(t, g.pixels[size_t(gy) * size_t(g.width) + size_t(gx)]);
    }
}

TEST(TrueTypeLayout, VietnameseLetterComesFromTheFallbackAt092) {
  const labels::FontEntry& e = Entry("Bebas Neue");
  const auto fHeld = labels::LoadFontFace(e);
  const labels::FontFace& f = *fHeld;
  const auto fbHeld = labels::LoadFontFace(Entry("Be Vietnam Pro Black"));
  const labels::FontFace& fb = *fbHeld;
  ASSERT_EQ(f.GlyphIndex(0x1EC7), 0) << "Bebas Neue has no U+1EC7";
  ASSERT_NE(fb.GlyphIndex(0x1EC7), 0);
  const float scale = 39.0f / float(f.tables.ascent - f.tables.descent);
  const float fbScale = 0.92f * 39.0f / float(fb.tables.ascent - fb.tables.descent);
  const int baseline = int(float(f.tables.ascent) * scale) + 4;

  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(e, "T\xE1\xBB\x87", 39, &b));
  // Expected: T from Bebas Neue at pen 4, then U+1EC7 from the fallback, no kerning between.
  int advT = 0, lsb = 0, advE = 0;
  stbtt_GetGlyphHMetrics(&f.info, f.GlyphIndex('T'), &advT, &lsb);
  stbtt_GetGlyphHMetrics(&fb.info, fb.GlyphIndex(0x1EC7), &advE, &lsb);
  const float penE = 4.0f + float(advT) * scale;
  EXPECT_EQ(b.width, int(std::floor(4.0f + float(advT) * scale + float(advE) * fbScale)) + 8);
  labels::LabelBitmap expected;
  expected.width = b.width;
  expected.height = b.height;
  expected.pixels.assign(b.pixels.size(), 0);
  Stamp(labels::RenderGlyph(f, scale, 'T', 0.0f), 4, baseline, &expected);
  Stamp(labels::RenderGlyph(fb, fbScale, 0x1EC7, penE - std::floor(penE)), int(penE), baseline, &expected);
  EXPECT_EQ(b.pixels, expected.pixels);
  // The same letter at full size would be larger: the fallback really is 8 % smaller.
  labels::GlyphBitmap full = labels::RenderGlyph(fb, fbScale / 0.92f, 0x1EC7, 0.0f);
  labels::GlyphBitmap small = labels::RenderGlyph(fb, fbScale, 0x1EC7, 0.0f);
  EXPECT_GT(full.height, small.height);
}

// Share Tech Mono's outlines with a cmap (format 12) that maps only the
// given characters, to their own glyphs: a face that lacks everything else.
Bytes FontWithOnly(const std::string& characters) {
  const Bytes base = ShareTechMono();
  labels::FontFace probe;
  probe.Initialise({}, base.data(), base.size(), 0);
  std::string sorted = characters;
  std::sort(sorted.begin(), sorted.end());
  Bytes cmap;
  Put16(&cmap, 0);
  Put16(&cmap, 1);
  Put16(&cmap, 3);  // Windows, full Unicode repertoire
  Put16(&cmap, 10);
  Put32(&cmap, 12);
  Put16(&cmap, 12);
  Put16(&cmap, 0);
  Put32(&cmap, uint32_t(16 + 12 * sorted.size()));
  Put32(&cmap, 0);
  Put32(&cmap, uint32_t(sorted.size()));
  for (char c : sorted) {
    Put32(&cmap, uint32_t(uint8_t(c)));
    Put32(&cmap, uint32_t(uint8_t(c)));
    Put32(&cmap, uint32_t(probe.GlyphIndex(uint8_t(c))));
  }
  Face face = ParseFace(base);
  face.Replace("cmap", cmap);
  return BuildFonts({face}, false);
}

// The pixel face's glyph for a character as the pixel label draws it: its
// dots, s texels each, from (s, 2 s) in a bitmap 10 s high.
std::vector<uint8_t> PixelGlyphBlock(const std::string& character, int s) {
  labels::LabelBitmap pixel;
  labels::RenderPixelLabel(character, 10 * s, &pixel);
  std::vector<uint8_t> block;
  for (int y = 2 * s; y < 9 * s; ++y)
    for (int x = s; x < 6 * s; ++x) block.push_back(pixel.pixels[size_t(y * pixel.width + x)]);
  return block;
}

TEST(TrueTypeLayout, CharactersTheFaceLacksComeFromTheFallbackEvenInAscii) {
  static const Bytes partial = FontWithOnly("A42 ");
  labels::FontEntry e;
  e.name = "Share Tech Mono without n";
  e.data = partial.data();
  e.dataSize = partial.size();
  const auto fHeld = labels::LoadFontFace(e);
  const labels::FontFace& f = *fHeld;
  ASSERT_TRUE(f.usable);
  ASSERT_EQ(f.GlyphIndex('n'), 0);
  ASSERT_NE(f.GlyphIndex('A'), 0);
  const auto fbHeld = labels::LoadFontFace(Entry("Be Vietnam Pro Black"));
  const labels::FontFace& fb = *fbHeld;
  const float scale = 39.0f / float(f.tables.ascent - f.tables.descent);
  const float fbScale = 0.92f * 39.0f / float(fb.tables.ascent - fb.tables.descent);
  const int baseline = int(float(f.tables.ascent) * scale) + 4;
  labels::LabelBitmap b;
  ASSERT_TRUE(labels::RenderTrueTypeLabel(e, "An", 39, &b));
  int advA = 0, advN = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&f.info, f.GlyphIndex('A'), &advA, &lsb);
  stbtt_GetGlyphHMetrics(&fb.info, fb.GlyphIndex('n'), &advN, &lsb);
  const float penN = 4.0f + float(advA) * scale;
  EXPECT_EQ(b.width, int(std::floor(penN + float(advN) * fbScale)) + 8);
  labels::LabelBitmap expected = b;
  std::fill(expected.pixels.begin(), expected.pixels.end(), 0);
  Stamp(labels::RenderGlyph(f, scale, 'A', 0.0f), 4, baseline, &expected);
  Stamp(labels::RenderGlyph(fb, fbScale, 'n', penN - std::floor(penN)), int(penN), baseline, &expected);
  EXPECT_EQ(b.pixels, expected.pixels);
}

TEST(TrueTypeLayout, CharactersNoFaceHasShowThePixelFaceMark) {
  // DEL and U+E000 (private use) are in neither Anton nor the fallback: each
  // is the pixel face's '?' at 4-texel dots (a tenth of 39 px), standing on
  // the baseline from the pen, one cell of 6 dots wide.
  const labels::FontEntry& e = Entry("Anton");
  const auto fHeld = labels::LoadFontFace(e);
  const labels::FontFace& f = *fHeld;
  const auto fbHeld = labels::LoadFontFace(Entry("Be Vietnam Pro Black"));
  for (uint32_t cp : {0x7Fu, 0xE000u}) {
    ASSERT_EQ(f.GlyphIndex(cp), 0) << cp;
    ASSERT_EQ(fbHeld->GlyphIndex(cp), 0) << cp;
  }
  const float scale = 39.0f / float(f.tables.ascent - f.tables.descent);
  const int baseline = int(float(f.tables.ascent) * scale) + 4;
  const std::vector<uint8_t> mark = PixelGlyphBlock("?", 4);
  for (const char* text : {"\x7F", "\xEE\x80\x80"}) {
    labels::LabelBitmap b;
    ASSERT_TRUE(labels::RenderTrueTypeLabel(e, text, 39, &b));
    EXPECT_EQ(b.width, 4 + 24 + 8);
    std::vector<uint8_t> block, rest;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        const bool inMark = x >= 4 && x < 24 && y >= baseline - 28 && y < baseline;
        (inMark ? block : rest).push_back(b.pixels[size_t(y * b.width + x)]);
      }
    EXPECT_EQ(block, mark) << "the '?' mark";
    EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](uint8_t v) { return v == 0; })) << "nothing else";
  }
}

TEST(TrueTypeLayout, BoundedCmapLookupAgreesWithStbTruetype) {
  for (size_t i = 1; i < 9; ++i) {
    const auto fHeld = labels::LoadFontFace(Fixed()[i]);
    const labels::FontFace& f = *fHeld;
    for (uint32_t cp = 0; cp < 0x20000; ++cp) {
      int ours = f.GlyphIndex(cp), theirs = stbtt_FindGlyphIndex(&f.info, int(cp));
      if (theirs >= f.tables.numGlyphs) theirs = 0;
      ASSERT_EQ(ours, theirs) << Fixed()[i].name << " U+" << std::hex << cp;
    }
  }
}

TEST(GlyphCache, EightSubpixelBuckets) {
  const auto fHeld = labels::LoadFontFace(Entry("Archivo Black"));
  const labels::FontFace& f = *fHeld;
  const float scale = 0.0371f;
  labels::GlyphBitmap a = labels::RenderGlyph(f, scale, 'W', 0.875f);
  size_t misses = labels::GetGlyphCacheStats().misses;
  labels::GlyphBitmap b = labels::RenderGlyph(f, scale, 'W', 0.95f);  // bucket 7 still, not the next pixel
  labels::GlyphBitmap c = labels::RenderGlyph(f, scale, 'W', 0.9f);
  EXPECT_EQ(labels::GetGlyphCacheStats().misses, misses);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.pixels, c.pixels);
  labels::GlyphBitmap zero = labels::RenderGlyph(f, scale, 'W', 0.0f);
  labels::GlyphBitmap half = labels::RenderGlyph(f, scale, 'W', 0.5f);
  EXPECT_EQ(labels::GetGlyphCacheStats().misses, misses + 2);
  EXPECT_NE(zero.pixels, half.pixels);
  // A shift of 7/8: the same glyph box as stb_truetype's at shift 0.875.
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBoxSubpixel(&f.info, f.GlyphIndex('W'), scale, scale, 0.875f, 0, &x0, &y0, &x1, &y1);
  EXPECT_EQ(b.xOffset, x0);
  EXPECT_EQ(b.width, x1 - x0);
  // A space is an empty glyph.
  labels::GlyphBitmap space = labels::RenderGlyph(f, scale, ' ', 0.0f);
  EXPECT_EQ(space.width, 0);
  EXPECT_TRUE(space.pixels.empty());
}

TEST(GlyphCache, EmptiedWholeWhenPast48MiBAtAMiss) {
  labels::ClearGlyphCache();
  const auto fHeld = labels::LoadFontFace(Entry("Press Start 2P"));
  const labels::FontFace& f = *fHeld;
  const size_t resets = labels::GetGlyphCacheStats().resets;
  // Each glyph at this scale is about 3 MiB.
  float scale = 2.0f;
  size_t before = 0;
  while (labels::GetGlyphCacheStats().bytes <= labels::kGlyphCacheLimit) {
    before = labels::GetGlyphCacheStats().bytes;
    labels::RenderGlyph(f, scale, 'M', 0.0f);
    scale += 0.01f;
  }
  EXPECT_GT(before, 0u);
  EXPECT_EQ(labels::GetGlyphCacheStats().resets, resets);
  labels::GlyphBitmap again = labels::RenderGlyph(f, 2.0f, 'M', 0.0f);  // was cached: a hit, no reset
  EXPECT_EQ(labels::GetGlyphCacheStats().resets, resets);
  labels::GlyphBitmap small = labels::RenderGlyph(f, 0.03f, 'M', 0.0f);  // a miss past 48 MiB
  EXPECT_EQ(labels::GetGlyphCacheStats().resets, resets + 1);
  EXPECT_EQ(labels::GetGlyphCacheStats().entries, 1u);
  EXPECT_EQ(labels::GetGlyphCacheStats().bytes, small.pixels.size() + 104);
  // Boxes beyond 4095 texels are dropped.
  labels::GlyphBitmap huge = labels::RenderGlyph(f, 6.0f, 'M', 0.0f);
  EXPECT_EQ(huge.width, 0);
  EXPECT_EQ(labels::GetGlyphCacheStats().bytes, small.pixels.size() + 104 * 2);
}

TEST(PixelFace, GeometryAndFolding) {
  labels::LabelBitmap b;
  labels::RenderPixelLabel("AB", 48, &b);  // s = 4
  EXPECT_EQ(b.height, 40);
  EXPECT_EQ(b.width, 4 * 13);
  // No ink in the 2 s lines above, the s lines below or the left margin.
  for (int x = 0; x < b.width; ++x) {
    for (int y = 0; y < 8; ++y) EXPECT_EQ(b.pixels[size_t(y * b.width + x)], 0);
    for (int y = 36; y < 40; ++y) EXPECT_EQ(b.pixels[size_t(y * b.width + x)], 0);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.pixels[size_t(y * b.width + x)], 0);
  // Top-left dot of "A" is empty, the dot beside it is ink (.###.), in s x s blocks.
  EXPECT_EQ(b.pixels[size_t(8 * b.width + 4)], 0);
  EXPECT_EQ(b.pixels[size_t(8 * b.width + 8)], 255);
  EXPECT_EQ(b.pixels[size_t(11 * b.width + 11)], 255);
  labels::RenderPixelLabel("", 48, &b);
  EXPECT_EQ(b.width, 8);
  labels::RenderPixelLabel("x", 12, &b);  // s = 1 below 20
  EXPECT_EQ(b.height, 10);
  EXPECT_EQ(b.width, 8);
  labels::RenderPixelLabel("abcdef", 25, &b);
  EXPECT_EQ(b.width, 2 * 37);
  labels::LabelBitmap accented, plain, unknown, question;
  labels::RenderPixelLabel("\xC3\xA9\xC3\x9C\xE1\xBB\x87", 48, &accented);  // é Ü ệ
  labels::RenderPixelLabel("eUe", 48, &plain);
  EXPECT_EQ(accented.pixels, plain.pixels);
  labels::RenderPixelLabel("\xE2\x82\xAC\x01", 48, &unknown);  // € and a control character
  labels::RenderPixelLabel("??", 48, &question);
  EXPECT_EQ(unknown.pixels, question.pixels);
}

// --- The guard: malformed and hostile fonts never crash or hang.

// Lays out a text with a face made from the bytes (kept alive for the process).
bool LayOut(const Bytes& bytes, const std::string& name, labels::LabelBitmap* b) {
  static std::deque<Bytes> keep;
  keep.push_back(bytes);
  labels::FontEntry e;
  e.name = name;
  e.data = keep.back().data();
  e.dataSize = keep.back().size();
  return labels::RenderTrueTypeLabel(e, "AVWg\xE1\xBB\x87 09", 39, b);
}

TEST(FontGuard, TruncatedFontsAreUnusable) {
  const Bytes font = ShareTechMono();
  labels::LabelBitmap b;
  for (size_t cut : {size_t(0), size_t(4), size_t(12), size_t(100), size_t(400), font.size() / 2, font.size() - 1}) {
    Bytes t(font.begin(), font.begin() + long(cut));
    EXPECT_FALSE(LayOut(t, "cut" + std::to_string(cut), &b)) << cut;
  }
}

TEST(FontGuard, SelfReferencingCompositeGlyphDrawsNothing) {
  Bytes font = ShareTechMono();
  Face face = ParseFace(font);
  labels::FontFace probe;
  probe.Initialise({}, font.data(), font.size(), 0);
  ASSERT_TRUE(probe.usable);
  int g = probe.GlyphIndex('A');
  // numberOfContours = -1; one component: flags ARGS_ARE_XY_VALUES, glyph = itself, two byte args.
  ReplaceGlyph(&face, g, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, uint8_t(g >> 8), uint8_t(g), 0, 0});
  Bytes hostile = BuildFonts({face}, false);
  labels::FontFace bad;
  bad.Initialise({}, hostile.data(), hostile.size(), 0);
  ASSERT_TRUE(bad.usable);
  EXPECT_FALSE(bad.GlyphIsSafe(g));
  EXPECT_TRUE(bad.GlyphIsSafe(bad.GlyphIndex('B')));
  labels::LabelBitmap b;
  EXPECT_TRUE(LayOut(hostile, "cycle", &b));
}

// stb_truetype converts a composite component's transformed points to 16 bits
// unchecked; the guard must refuse a component that would leave that range.
TEST(FontGuard, CompositeTransformsThatLeaveSixteenBitsDrawNothing) {
  struct Case {
    const char* what;
    Bytes component;  // flags, glyph (filled in), arguments, scale
    bool safe;
  };
  // Flags: 1 word arguments, 2 arguments are x/y offsets, 8 one scale, 64 x
  // and y scales, 128 a two-by-two matrix. F2Dot14 0x7FFF is about 2.
  const std::vector<Case> cases = {
      {"moved by (100, -50)", {0x00, 0x03, 0, 0, 0x00, 0x64, 0xFF, 0xCE}, true},
      {"moved to x 32767", {0x00, 0x03, 0, 0, 0x7F, 0xFF, 0x00, 0x00}, false},
      {"scaled by 2, byte offsets (127, -128)", {0x00, 0x0A, 0, 0, 0x7F, 0x80, 0x7F, 0xFF}, true},
      {"y scaled by -2 and moved to y -30000",
       {0x00, 0x43, 0, 0, 0x00, 0x00, 0x8A, 0xD0, 0x40, 0x00, 0x80, 0x01}, false},
      {"matrix of 2s moved to x 20000",
       {0x00, 0x83, 0, 0, 0x4E, 0x20, 0x00, 0x00, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF}, false},
  };
  const Bytes font = ShareTechMono();
  labels::FontFace probe;
  probe.Initialise({}, font.data(), font.size(), 0);
  ASSERT_TRUE(probe.usable);
  const int a = probe.GlyphIndex('A'), b = probe.GlyphIndex('B');
  for (const Case& c : cases) {
    Face face = ParseFace(font);
    Bytes glyph = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};  // numberOfContours = -1, a zero box
    glyph.insert(glyph.end(), c.component.begin(), c.component.end());
    glyph[12] = uint8_t(b >> 8);
    glyph[13] = uint8_t(b);
    ReplaceGlyph(&face, a, glyph);
    Bytes bytes = BuildFonts({face}, false);
    labels::FontFace composite;
    composite.Initialise({}, bytes.data(), bytes.size(), 0);
    ASSERT_TRUE(composite.usable) << c.what;
    EXPECT_EQ(composite.GlyphIsSafe(a), c.safe) << c.what;
    EXPECT_TRUE(composite.GlyphIsSafe(b)) << c.what;
    labels::LabelBitmap label;
    EXPECT_TRUE(LayOut(bytes, c.what, &label)) << c.what;
  }
}

// One closed contour of on-curve points (font units) under the given header box.
Bytes SimpleGlyph(const std::vector<std::pair<int, int>>& points, int xMin, int yMin, int xMax, int yMax) {
  Bytes g;
  for (int v : {1, xMin, yMin, xMax, yMax, int(points.size()) - 1, 0}) Put16(&g, uint32_t(v) & 0xFFFF);
  g.insert(g.end(), points.size(), uint8_t{0x01});  // on curve, both deltas 16-bit
  for (int axis = 0; axis < 2; ++axis) {
    int previous = 0;
    for (const auto& p : points) {
      const int v = axis == 0 ? p.first : p.second;
      Put16(&g, uint32_t(v - previous) & 0xFFFF);
      previous = v;
    }
  }
  return g;
}

// Fills a real face's 'A' with the outline and returns the face's bytes.
Bytes WithOutlineForA(const Bytes& outline, int* glyph) {
  const Bytes font = ShareTechMono();
  labels::FontFace probe;
  probe.Initialise({}, font.data(), font.size(), 0);
  *glyph = probe.GlyphIndex('A');
  Face face = ParseFace(font);
  ReplaceGlyph(&face, *glyph, outline);
  return BuildFonts({face}, false);
}

// stb_truetype sizes a glyph's bitmap from the header box and clips edges
// outside it pixel by pixel: a loose box must neither cut the outline off nor
// (on a hostile face) take seconds. The bitmap covers the whole outline.
TEST(GlyphRaster, OutlineBeyondItsHeaderBoxIsDrawnWhole) {
  int a = 0;
  const Bytes bytes = WithOutlineForA(SimpleGlyph({{0, 0}, {20000, 0}, {0, 20000}}, 0, 0, 100, 100), &a);
  labels::FontFace face;
  face.Initialise({}, bytes.data(), bytes.size(), 0);
  ASSERT_TRUE(face.usable);
  ASSERT_TRUE(face.GlyphIsSafe(a));
  const labels::GlyphBitmap r = labels::RasteriseGlyph(face, a, 0.02f, 0.0f);
  EXPECT_EQ(r.xOffset, 0);
  EXPECT_EQ(r.yOffset, -400);
  ASSERT_EQ(r.width, 400);
  ASSERT_EQ(r.height, 400);
  // Ink near the far corners of the triangle, and none beyond its diagonal.
  EXPECT_EQ(r.pixels[399 * 400 + 390], 255);  // bottom row, near x = 400
  EXPECT_EQ(r.pixels[10 * 400 + 2], 255);     // top rows, near y = 400 units up
  EXPECT_EQ(r.pixels[10 * 400 + 390], 0);
}

// A zig-zag of 2,000 edges across 60,000 units: drawn at a small scale, and
// nothing at a scale where the edges' lengths exceed the rasterising budget.
TEST(GlyphRaster, OutlineOverTheWorkBudgetDrawsNothing) {
  std::vector<std::pair<int, int>> zigzag;
  for (int i = 0; i < 2000; ++i) zigzag.emplace_back(i % 2 ? 30000 : -30000, i * 8);
  int a = 0;
  const Bytes bytes = WithOutlineForA(SimpleGlyph(zigzag, -30000, 0, 30000, 16000), &a);
  labels::FontFace face;
  face.Initialise({}, bytes.data(), bytes.size(), 0);
  ASSERT_TRUE(face.GlyphIsSafe(a));
  const labels::GlyphBitmap small = labels::RasteriseGlyph(face, a, 0.002f, 0.0f);  // 120-pixel edges
  EXPECT_GE(small.width, 120);  // float rounding of the box may add a pixel each side
  EXPECT_LE(small.width, 122);
  EXPECT_TRUE(std::any_of(small.pixels.begin(), small.pixels.end(), [](uint8_t v) { return v > 0; }));
  const labels::GlyphBitmap large = labels::RasteriseGlyph(face, a, 0.05f, 0.0f);  // 3,000-pixel edges
  EXPECT_EQ(large.width, 0);
  EXPECT_TRUE(large.pixels.empty());
}

TEST(FontGuard, RandomlyDamagedFontsNeverCrash) {
  std::mt19937 rng(4242);
  const std::vector<Bytes> bases = {ShareTechMono(), Anton()};
  labels::LabelBitmap b;
  int usable = 0;
  for (int round = 0; round < 400; ++round) {
    Bytes font = bases[size_t(round) % bases.size()];
    // Damage the table directory and the first bytes of the tables most of the time.
    const int flips = 1 + int(rng() % 24);
    for (int k = 0; k < flips; ++k) {
      size_t limit = (rng() % 3 == 0) ? font.size() : std::min(font.size(), size_t(2048));
      font[rng() % limit] = uint8_t(rng());
    }
    if (LayOut(font, "damaged" + std::to_string(round), &b)) ++usable;
  }
  EXPECT_GT(usable, 0);
}

}  // namespace
