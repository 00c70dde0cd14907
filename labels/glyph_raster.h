// labels/ one glyph rasterised by stb_truetype within a work budget.
//
// stb_truetype sizes the bitmap from the glyph header's box and falls back
// to a per-pixel clipping loop for every edge that leaves it, so an outline
// far outside its box (or one of a million edges) can take many seconds on
// the GL thread. Here the bitmap covers the header box and the outline's own
// extent, which keeps every edge on the fast path, and a glyph whose
// estimated work (bitmap area, edge lengths, edge count) exceeds the budget
// draws nothing. Real faces come nowhere near it.
#pragma once
#include "labels/font_face.h"
#include "labels/text_layout.h"

namespace labels {

// Work units allowed for one glyph: roughly pixels touched plus edge setups.
constexpr double kMaxGlyphRasterWork = double(1 << 22);

// Rasterises a glyph that passed FontFace::GlyphIsSafe. Empty (no pixels)
// when the glyph has no outline, its bitmap would exceed 4095 pixels a side
// or its work would exceed the budget.
GlyphBitmap RasteriseGlyph(const FontFace& face, int glyph, float scale, float shiftX);

}  // namespace labels
