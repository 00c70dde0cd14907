// libFuzzer target: the guard in front of stb_truetype (ValidateFontFace,
// the bounded cmap lookup, the glyph check) and stb_truetype itself on the
// faces the guard lets through: metrics, kerning and rasterising.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "labels/font_face.h"
#include "labels/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int index = 0; index < 2; ++index) {
    labels::FontFace face;
    face.Initialise({}, data, size, index);
    if (!face.usable) continue;
    labels::ClearGlyphCache();  // the cache is keyed by face address
    const uint32_t codes[] = {'A', 'V', 'g', '0', ' ', 0xE9, 0x1EC7, 0x7F, 0x10000};
    int previous = -1;
    for (uint32_t cp : codes) {
      int glyph = face.GlyphIndex(cp);
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&face.info, glyph, &advance, &lsb);
      if (previous >= 0) stbtt_GetGlyphKernAdvance(&face.info, previous, glyph);
      previous = glyph;
      labels::RenderGlyph(face, 0.02f, cp, 0.5f);
    }
    for (int glyph = 0; glyph < face.tables.numGlyphs && glyph < 64; ++glyph) face.GlyphIsSafe(glyph);
  }
  labels::ClearGlyphCache();
  return 0;
}
