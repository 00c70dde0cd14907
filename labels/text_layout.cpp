// Text layouts and the glyph cache. See text_layout.h.
#include "labels/text_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "labels/glyph_raster.h"

namespace labels {

// Decodes leniently and never fails: continuation bytes are masked, not checked, and a sequence
// cut off by the end of the text falls to a shorter branch or is taken as single bytes. Each pass
// consumes at least one byte, so the loop ends and the result has no more entries than the text
// has bytes.
std::vector<uint32_t> DecodeUtf8(const std::string& text) {
  std::vector<uint32_t> out;
  const size_t L = text.size();
  auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[i])); };
  size_t p = 0;
  while (p < L) {
    uint32_t lead = at(p);
    if (lead >= 0xF0 && p + 3 < L) {
      out.push_back((lead & 7) << 18 | (at(p + 1) & 0x3F) << 12 | (at(p + 2) & 0x3F) << 6 | (at(p + 3) & 0x3F));
      p += 4;
    } else if (lead >= 0xE0 && p + 2 < L) {
      // The 16-bit mask removes the lead byte's marker bits. For E2 82 AC the parts are 0x2000,
      // 0x80 and 0x2C, together 0x20AC.
      out.push_back(((lead << 12) & 0xFFFF) | (at(p + 1) & 0x3F) << 6 | (at(p + 2) & 0x3F));
      p += 3;
    } else if (lead >= 0xC0 && p + 1 < L) {
      out.push_back((lead & 0x1F) << 6 | (at(p + 1) & 0x3F));
      p += 2;
    } else {
      out.push_back(lead);
      p += 1;
    }
  }
  return out;
}

namespace {

using GlyphKey = std::tuple<uint64_t, float, uint32_t, int>;  // face serial, scale, code point, bucket
struct GlyphCache {
  // Guards every other member; RenderGlyph keeps it locked while rasterising, so two threads never
  // draw the same missing glyph twice.
  std::mutex mutex;
  std::map<GlyphKey, GlyphBitmap> glyphs;
  size_t bytes = 0;
  size_t resets = 0;
  size_t misses = 0;
};
// Allocated once and never deleted, so it stays valid for code that still runs while the process
// shuts down.
GlyphCache& Cache() {
  static auto* cache = new GlyphCache();
  return *cache;
}
// What one cached glyph counts against the limit: its pixels and about what
// its map node and bitmap header take.
size_t EntryBytes(const GlyphBitmap& glyph) { return glyph.pixels.size() + 104; }

}  // namespace

// Returns a copy, so a later reset or ForgetGlyphs cannot pull the pixels from under the caller.
GlyphBitmap RenderGlyph(const FontFace& face, float scale, uint32_t codePoint, float subpixelOffset) {
  // Rounds the offset to eighths of a pixel, which limits a glyph to eight variants per scale. An
  // offset of 0.30 gives bucket 2 and a shift of 0.25; 0.97 rounds to 8 and is clamped to 7, a
  // shift of 0.875.
  int bucket = static_cast<int>(8.0f * subpixelOffset + 0.5f);
  bucket = std::clamp(bucket, 0, 7);
  const float shift = static_cast<float>(bucket) / 8.0f;
  GlyphCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  GlyphKey key{face.Serial(), scale, codePoint, bucket};
  auto found = cache.glyphs.find(key);
  if (found != cache.glyphs.end()) return found->second;
  ++cache.misses;
  // The cache is emptied as a whole rather than entry by entry. The test comes before the
  // insertion, so the total may pass the limit by the last glyph added.
  if (cache.bytes > kGlyphCacheLimit) {
    cache.glyphs.clear();
    cache.bytes = 0;
    ++cache.resets;
  }
  // Stays empty for an unusable face, a bad scale or a refused glyph. The empty result is cached
  // as well, so the checks are not repeated at each use.
  GlyphBitmap glyph;
  if (face.usable && std::isfinite(scale) && scale > 0.0f) {
    int index = face.GlyphIndex(codePoint);
    if (face.GlyphIsSafe(index)) {
      glyph = RasteriseGlyph(face, index, scale, shift);
    }
  }
  // Counted before the move below, which takes the pixels out of glyph.
  cache.bytes += EntryBytes(glyph);
  return cache.glyphs.emplace(key, std::move(glyph)).first->second;
}

GlyphCacheStats GetGlyphCacheStats() {
  GlyphCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return {cache.bytes, cache.glyphs.size(), cache.resets, cache.misses};
}

// Drops the bitmaps but keeps the resets and misses counters, which go on counting.
void ClearGlyphCache() {
  GlyphCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.glyphs.clear();
  cache.bytes = 0;
}

// Removes the entries of one face at all scales and buckets; those of other faces stay cached.
void ForgetGlyphs(uint64_t faceSerial) {
  GlyphCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (auto it = cache.glyphs.begin(); it != cache.glyphs.end();) {
    if (std::get<0>(it->first) != faceSerial) {
      ++it;
      continue;
    }
    // The minimum keeps the unsigned total from wrapping below zero.
    cache.bytes -= std::min(cache.bytes, EntryBytes(it->second));
    it = cache.glyphs.erase(it);
  }
}

namespace {
#include "labels/pixel_font.inc"  // kPixelGlyphs[95][7]: rows of 5 dots, bit 4 leftmost

// The base letter of an accented Latin letter, '?' for anything else beyond
// printable ASCII.
char FoldToAscii(uint32_t cp) {
  static const char kLatin1[] = "AAAAAAACEEEEIIIIDNOOOOO?OUUUUYPsaaaaaaaceeeeiiiidnooooo?ouuuuypy";  // U+00C0..U+00FF
  static const char kExtendedA[] =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<char>(cp);
  if (cp >= 0xC0 && cp <= 0xFF) return kLatin1[cp - 0xC0];
  if (cp >= 0x100 && cp <= 0x17F) return kExtendedA[cp - 0x100];
  if (cp >= 0x1EA0 && cp <= 0x1EF9) {  // Vietnamese letters with two marks
    // Capitals sit at even distances and small letters at odd ones. U+1EBF has k = 31, which falls
    // in the E range and is odd, so it becomes 'e'.
    const uint32_t k = cp - 0x1EA0;
    const bool lower = (k & 1) != 0;
    char base = k < 24 ? 'A' : k < 40 ? 'E' : k < 44 ? 'I' : k < 68 ? 'O' : k < 82 ? 'U' : 'Y';
    return lower ? static_cast<char>(base - 'A' + 'a') : base;
  }
  return '?';
}

constexpr int kPixelGlyphRows = 7;
constexpr int kPixelGlyphColumns = 5;
constexpr int kPixelCellDots = 6;  // glyph and one empty column

// The dot size of a pixel glyph standing in a TrueType line of this pixel
// height: about as tall as capitals (seven tenths of the height).
int PixelMarkDot(int pixelHeight) {
  // Rounds to the nearest whole dot, never below 1. A height of 26 gives 3, so the seven dot rows
  // stand 21 texels tall.
  return std::max(1, static_cast<int>(static_cast<float>(pixelHeight) * 0.1f + 0.5f));
}

// The pixel face's glyph for the code point (its base letter, or the '?'
// replacement mark), `dot` texels a dot, top-left dot at (x0, y0); dots
// outside the bitmap are dropped.
void StampPixelGlyph(uint32_t cp, int dot, int64_t x0, int64_t y0, LabelBitmap* out) {
  // FoldToAscii returns only characters from 0x20 to 0x7E, so the index stays within the table's
  // 95 glyphs.
  const unsigned char* rows = kPixelGlyphs[FoldToAscii(cp) - 0x20];
  for (int r = 0; r < kPixelGlyphRows; ++r) {
    for (int c = 0; c < kPixelGlyphColumns; ++c) {
      if (!(rows[r] & (0x10 >> c))) continue;
      for (int dy = 0; dy < dot; ++dy) {
        // Positions are 64-bit because a long text can run far past the clamped bitmap width; such
        // dots are skipped below.
        const int64_t y = y0 + r * dot + dy;
        if (y < 0 || y >= out->height) continue;
        for (int dx = 0; dx < dot; ++dx) {
          const int64_t x = x0 + c * dot + dx;
          if (x < 0 || x >= out->width) continue;
          out->pixels[static_cast<size_t>(y) * static_cast<size_t>(out->width) + static_cast<size_t>(x)] = 255;
        }
      }
    }
  }
}
}  // namespace

// Picks a face for each character, sums the advances to size the bitmap, then draws with those
// same advances, so measuring and drawing agree. On false, out is left as an empty bitmap.
bool RenderTrueTypeLabel(const FontEntry& entry, const std::string& text, int pixelHeight, LabelBitmap* out) {
  *out = LabelBitmap{};
  // Held to the end: the face cache may drop faces nobody holds.
  const std::shared_ptr<const FontFace> held = LoadFontFace(entry);
  const FontFace& face = *held;
  if (!face.usable) return false;
  const int a = face.tables.ascent, d = face.tables.descent;
  // Also protects the division that yields the scale below.
  if (a - d <= 0) return false;
  const FontFace* fallback = nullptr;
  float fallbackScale = 0.0f;
  static const FontEntry fallbackEntry = FixedFontEntries()[kFallbackEntry];
  const std::shared_ptr<const FontFace> fallbackHeld = LoadFontFace(fallbackEntry);
  {
    const FontFace& f = *fallbackHeld;
    const int fa = f.tables.ascent, fd = f.tables.descent;
    if (f.usable && fa - fd > 0) {
      fallback = &f;
      fallbackScale = 0.92f * static_cast<float>(pixelHeight) / static_cast<float>(fa - fd);
    }
  }
  const float P = static_cast<float>(pixelHeight);
  const float scale = P / static_cast<float>(a - d);
  // Leaves four texels of margin above and below the line. With ascent 1536, descent -512 and
  // pixelHeight 32, the scale is 1/64, the baseline 28 and the height 40.
  const int baseline = static_cast<int>(static_cast<float>(a) * scale) + 4;
  const int height = static_cast<int>(static_cast<float>(a - d) * scale) + 8;
  const int dot = PixelMarkDot(pixelHeight);

  // Each character from the chosen face, else the fallback face, else the
  // pixel face (null), so that no character shows a face's empty box.
  const std::vector<uint32_t> cps = DecodeUtf8(text);
  const size_t n = cps.size();
  std::vector<const FontFace*> faces(n);
  std::vector<int> glyphs(n);
  for (size_t i = 0; i < n; ++i) {
    faces[i] = &face;
    glyphs[i] = face.GlyphIndex(cps[i]);
    if (glyphs[i] != 0) continue;
    const int fg = fallback ? fallback->GlyphIndex(cps[i]) : 0;
    faces[i] = fg != 0 ? fallback : nullptr;
    glyphs[i] = fg;
  }
  std::vector<float> advances(n);
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const FontFace* f = faces[i];
    if (!f) {
      advances[i] = static_cast<float>(kPixelCellDots * dot);
    } else {
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&f->info, glyphs[i], &advance, &lsb);
      // Kerning is looked up by glyph indices of one face, so it applies only when the next
      // character comes from the same face.
      if (i + 1 < n && faces[i + 1] == f) advance += stbtt_GetGlyphKernAdvance(&f->info, glyphs[i], glyphs[i + 1]);
      advances[i] = static_cast<float>(advance) * (f == &face ? scale : fallbackScale);
    }
    sum += advances[i];
  }
  // Four texels before the first character and about eight after the last: a sum of 100.6 gives
  // 112.
  float widthF = std::floor(4.0f + sum) + 8.0f;
  // Bound the bitmap (a label is never this long; the atlas squeezes anyway).
  widthF = std::clamp(widthF, 8.0f, 1048576.0f);
  const int width = static_cast<int>(widthF);
  out->width = width;
  out->height = height;
  out->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  float pen = 4.0f;
  for (size_t i = 0; i < n; ++i) {
    // The whole part places the bitmap and the fraction picks the subpixel variant: a pen at 10.3
    // gives column 10 and bucket 2.
    const int ix = static_cast<int>(pen);
    const float f = pen - static_cast<float>(ix);
    if (!faces[i]) {
      StampPixelGlyph(cps[i], dot, ix, baseline - kPixelGlyphRows * dot, out);
      pen += advances[i];
      continue;
    }
    GlyphBitmap g = RenderGlyph(*faces[i], faces[i] == &face ? scale : fallbackScale, cps[i], f);
    for (int gy = 0; gy < g.height; ++gy) {
      // The glyph's yOffset counts downwards from the baseline, so it is negative for parts above
      // it.
      const int line = baseline + g.yOffset + gy;
      if (line < 0 || line >= height) continue;
      uint8_t* row = out->pixels.data() + static_cast<size_t>(line) * static_cast<size_t>(width);
      const uint8_t* src = g.pixels.data() + static_cast<size_t>(gy) * static_cast<size_t>(g.width);
      for (int gx = 0; gx < g.width; ++gx) {
        const int column = ix + g.xOffset + gx;
        if (column < 0 || column >= width) continue;
        // Keeps the brighter value, because glyph boxes may overlap and the blank edge of one must
        // not erase its neighbour.
        row[column] = std::max(row[column], src[gx]);
      }
    }
    pen += advances[i];
  }
  return true;
}

void RenderPixelLabel(const std::string& text, int rowHeight, LabelBitmap* out) {
  // Dot size in texels. The label is ten dots high: two empty, seven of glyph, one empty. A
  // rowHeight of 48 gives dots of 4 and a height of 40.
  const int s = rowHeight < 20 ? 1 : rowHeight / 10;
  const std::vector<uint32_t> cps = DecodeUtf8(text);
  // One dot of left margin plus six per character; five characters at s = 4 need 4 * 31 = 124
  // texels. It is computed in 64 bits so that a very long text cannot overflow before the clamp.
  const int64_t wide = static_cast<int64_t>(s) * (kPixelCellDots * static_cast<int64_t>(cps.size()) + 1);
  out->width = static_cast<int>(std::clamp<int64_t>(wide, 8, 1048576));
  out->height = 10 * s;
  out->pixels.assign(static_cast<size_t>(out->width) * static_cast<size_t>(out->height), 0);
  for (size_t i = 0; i < cps.size(); ++i) {
    // Character i starts at s + 6 * s * i, so at s = 4 the third one starts at texel 52.
    StampPixelGlyph(cps[i], s, s + kPixelCellDots * static_cast<int64_t>(s) * static_cast<int64_t>(i), 2 * s, out);
  }
}

}  // namespace labels
