// labels/ text layouts: UTF-8 decoding, the TrueType line layout
// with its fallback face, the process-wide glyph cache and the built-in
// 5 x 7 pixel face.
//
// Owns: the glyph cache (ordered map keyed by face serial under one mutex,
// held for a whole RenderGlyph call including rasterising; emptied whole
// when it passes 48 MiB at a miss, and rid of a face's glyphs when the face
// cache drops the face). Threads: any. Costs: a cached glyph is one map lookup
// and a copy; a miss rasterises one glyph with stb_truetype.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "labels/font_catalogue.h"
#include "labels/font_face.h"

namespace labels {

struct LabelBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height coverage, top row first
};

struct GlyphBitmap {
  int xOffset = 0;  // from the pen on the baseline
  int yOffset = 0;  // negative above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Lenient UTF-8 decoding exactly as our labels expect.
std::vector<uint32_t> DecodeUtf8(const std::string& text);

// A glyph of the face at the scale and horizontal subpixel offset (bucketed
// to eighths), served from the process-wide glyph cache.
GlyphBitmap RenderGlyph(const FontFace& face, float scale, uint32_t codePoint, float subpixelOffset);

// The TrueType layout; false when the entry's face cannot be used. A
// character the face lacks comes from the fallback face (8 % smaller), and
// one neither face has from the pixel face (its base letter or its '?'
// mark), never as a face's empty box.
bool RenderTrueTypeLabel(const FontEntry& entry, const std::string& text, int pixelHeight, LabelBitmap* out);

// The built-in pixel face: 5 x 7 dot glyphs scaled by trunc(rowHeight / 10)
// (1 below 20).
void RenderPixelLabel(const std::string& text, int rowHeight, LabelBitmap* out);

// Glyph cache figures and control, for tests and benchmarks.
inline constexpr size_t kGlyphCacheLimit = 50331648;  // 48 MiB
struct GlyphCacheStats {
  size_t bytes = 0;    // the byte counter (glyph bytes + 104 per glyph)
  size_t entries = 0;
  size_t resets = 0;   // whole-cache resets since the process started
  size_t misses = 0;
};
GlyphCacheStats GetGlyphCacheStats();
void ClearGlyphCache();
// Removes the glyphs of the face with this serial (the face cache dropped it).
void ForgetGlyphs(uint64_t faceSerial);

}  // namespace labels
