// labels/ loaded font faces (LoadFontFace) and the guard that stands
// between untrusted font bytes and stb_truetype.
//
// Owns: the process-wide face cache (ordered map key -> shared FontFace under
// one mutex). Faces stay after their last use while the bytes of all cached
// faces fit kFontFaceCacheLimit; past it the least recently used faces that
// no caller holds are dropped, with their glyphs, so a show that goes through
// hundreds of a machine's fonts keeps a bounded set of them. Threads: any;
// the returned faces are read-only, except the guard's per-glyph memo, which
// has its own mutex. Costs: the first request of a scanned face (and the
// first after it was dropped) reads its whole file (at most 64 MiB - 1) and
// validates its tables once.
//
// The guard. stb_truetype trusts every offset it reads (it has no notion of
// the data size), so a hostile font could make it read outside the file,
// recurse forever through composite glyphs or allocate without bound. Before
// stb_truetype sees a face, ValidateFontFace checks with bounded reads:
//  - the collection header and the face's table directory lie in the file;
//  - every table stb_truetype uses (cmap, head, hhea, hmtx, maxp, loca, glyf,
//    kern, GPOS) lies in the file and is long enough for its fixed fields;
//    hmtx covers numGlyphs, loca covers numGlyphs + 1 entries;
//  - the cmap encoding records lie in the cmap table;
//  - kern (format 0 pairs) and GPOS (the pair-adjustment walk stb_truetype
//    makes, for any glyph pair) lie in their tables; a table that fails is
//    hidden from stb_truetype (no kerning from it) instead of failing the face;
//  - faces with CFF outlines are unusable: stb_truetype reads CFF data through
//    a 512 MiB window regardless of the table size, which cannot be bounded
//    from outside (the catalogue does not list them).
// At use: code points go through our own bounded cmap lookup (stb's format 4
// lookup can index outside the table) and glyph indices at or above numGlyphs
// become 0; every glyph is checked (GlyphIsSafe) before stb_truetype builds
// its shape: the loca range lies in glyf, simple-glyph flags and coordinates
// fit the glyph's bytes, composite components fit, their nesting is at most 8
// deep without cycles, the total expanded point count stays below 1 << 20 and
// every component's transform keeps its points in 16 bits (glyph_extent.h).
// An unsafe glyph draws nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

#include "labels/font_catalogue.h"
#include "labels/glyph_extent.h"

namespace labels {

// Offsets and sizes of one validated face (offsets from the start of the data).
struct FaceTables {
  uint32_t fontStart = 0;
  uint32_t cmap = 0, cmapLength = 0, indexMap = 0;  // indexMap: chosen subtable, from cmap start
  uint32_t glyf = 0, glyfLength = 0, loca = 0;
  int indexToLocFormat = 0;
  int numGlyphs = 0;
  bool kernUsable = false, gposUsable = false;
  int ascent = 0, descent = 0;  // hhea, signed font units
};

// Validates face `index` of data[0..size) for stb_truetype (see above).
bool ValidateFontFace(const uint8_t* data, size_t size, int index, FaceTables* tables);

class FontFace {
 public:
  FontFace();  // takes the next serial
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  bool usable = false;
  stbtt_fontinfo info{};
  FaceTables tables;

  // Bounded cmap lookup; 0 when absent or beyond numGlyphs.
  int GlyphIndex(uint32_t codePoint) const;
  // True when stb_truetype may build the glyph's shape (memoised).
  bool GlyphIsSafe(int glyph) const;
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Unique for the life of the process: the glyph cache's key, since the
  // address of a dropped face may be given to another.
  uint64_t Serial() const { return serial_; }
  // Heap bytes the face holds: its own copy of the file and the memo.
  size_t HeldBytes() const;

  // Fills the face from bytes (owned) or from embedded data (in place).
  void Initialise(std::vector<uint8_t> owned, const uint8_t* data, size_t size, int faceIndex);

 private:
  uint64_t serial_;
  std::vector<uint8_t> bytes_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  mutable std::mutex memoMutex_;
  struct GlyphMemo {
    uint8_t state = 0;  // 0 unknown, 1 visiting, 2 safe, 3 unsafe
    uint8_t height = 0;
    uint32_t cost = 0;
    GlyphExtent extent;
  };
  mutable std::vector<GlyphMemo> memo_;
  bool CheckGlyph(int glyph, int depth, GlyphMemo* summary) const;
};

// The face cache key: the display name for embedded entries, else
// path + "#" + face index.
std::string FontFaceKey(const FontEntry& entry);
// The process-wide face for the entry, loaded on first request (usable or
// not). Hold it for as long as it is used: the cache may drop it after.
std::shared_ptr<const FontFace> LoadFontFace(const FontEntry& entry);

// Face cache figures and control, for tests and the soak.
inline constexpr size_t kFontFaceCacheLimit = 67108864;  // 64 MiB
struct FontFaceCacheStats {
  size_t faces = 0;    // faces in the cache
  size_t bytes = 0;    // their HeldBytes
  size_t dropped = 0;  // faces dropped since the process started
};
FontFaceCacheStats GetFontFaceCacheStats();
// Sets the limit (tests show the dropping with a small one) and applies it.
void SetFontFaceCacheLimit(size_t bytes);

}  // namespace labels
