// Face cache and the stb_truetype guard (LoadFontFace). See font_face.h.
#include "labels/font_face.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "labels/text_layout.h"
#include "platform/platform.h"

namespace labels {
namespace {

// Bounded big-endian reads over [0, size): out-of-range reads return 0 and
// clear ok.
struct Span {
  const uint8_t* p;
  uint64_t size;
  bool ok = true;
  bool Has(uint64_t offset, uint64_t n) const { return offset <= size && n <= size - offset; }
  uint32_t U8(uint64_t o) {
    if (!Has(o, 1)) return Fail();
    return p[o];
  }
  uint32_t U16(uint64_t o) {
    if (!Has(o, 2)) return Fail();
    return (static_cast<uint32_t>(p[o]) << 8) | p[o + 1];
  }
  int32_t S16(uint64_t o) { return static_cast<int16_t>(U16(o)); }
  uint32_t U32(uint64_t o) {
    if (!Has(o, 4)) return Fail();
    return (static_cast<uint32_t>(p[o]) << 24) | (static_cast<uint32_t>(p[o + 1]) << 16) |
           (static_cast<uint32_t>(p[o + 2]) << 8) | p[o + 3];
  }
  uint32_t Fail() {
    ok = false;
    return 0;
  }
};

struct Table {
  uint32_t offset = 0, length = 0;
  bool present = false;
};

// First directory record with the tag (stb_truetype's rule), checked to lie
// in the file.
bool FindTable(Span& file, uint32_t fontStart, uint32_t numTables, const char* tag, Table* table) {
  for (uint32_t i = 0; i < numTables; ++i) {
    uint64_t rec = uint64_t{fontStart} + 12 + 16 * uint64_t{i};
    if (std::memcmp(file.p + rec, tag, 4) == 0) {
      table->offset = file.U32(rec + 8);
      table->length = file.U32(rec + 12);
      table->present = true;
      return file.Has(table->offset, table->length);
    }
  }
  return true;
}

// Largest coverage index a coverage table can yield (-1: none, -2: malformed).
int64_t MaxCoverageIndex(Span& g, uint64_t c) {
  uint32_t format = g.U16(c);
  if (!g.ok) return -2;
  if (format == 1) {
    uint32_t count = g.U16(c + 2);
    if (!g.ok || !g.Has(c + 4, 2 * uint64_t{count})) return -2;
    return static_cast<int64_t>(count) - 1;
  }
  if (format == 2) {
    uint32_t count = g.U16(c + 2);
    if (!g.ok || !g.Has(c + 4, 6 * uint64_t{count})) return -2;
    int64_t best = -1;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t r = c + 4 + 6 * uint64_t{i};
      int64_t start = g.U16(r), end = g.U16(r + 2), first = g.U16(r + 4);
      if (end >= start) best = std::max(best, first + end - start);
    }
    return best;
  }
  return -1;  // unsupported: stb_truetype reads nothing more
}

bool ClassDefFits(Span& g, uint64_t cd) {
  uint32_t format = g.U16(cd);
  if (!g.ok) return false;
  if (format == 1) {
    uint32_t count = g.U16(cd + 4);
    return g.ok && g.Has(cd + 6, 2 * uint64_t{count});
  }
  if (format == 2) {
    uint32_t count = g.U16(cd + 2);
    return g.ok && g.Has(cd + 4, 6 * uint64_t{count});
  }
  return true;
}

// Every read stbtt__GetGlyphGPOSInfoAdvance can make, for any glyph pair,
// lies inside the GPOS table.
bool GposFits(const uint8_t* data, uint32_t length) {
  Span g{data, length};
  if (g.U16(0) != 1 || g.U16(2) != 0) return g.ok;
  uint64_t list = g.U16(8);
  uint32_t lookups = g.U16(list);
  if (!g.ok || !g.Has(list + 2, 2 * uint64_t{lookups})) return false;
  for (uint32_t i = 0; i < lookups; ++i) {
    uint64_t lt = list + g.U16(list + 2 + 2 * uint64_t{i});
    uint32_t type = g.U16(lt);
    uint32_t subCount = g.U16(lt + 4);
    if (!g.ok) return false;
    if (type != 2) continue;
    if (!g.Has(lt + 6, 2 * uint64_t{subCount})) return false;
    for (uint32_t s = 0; s < subCount; ++s) {
      uint64_t st = lt + g.U16(lt + 6 + 2 * uint64_t{s});
      uint32_t posFormat = g.U16(st);
      int64_t maxCoverage = MaxCoverageIndex(g, st + g.U16(st + 2));
      if (!g.ok || maxCoverage == -2) return false;
      if (maxCoverage < 0) continue;
      uint32_t vf1 = g.U16(st + 4), vf2 = g.U16(st + 6);
      if (!g.ok) return false;
      if ((posFormat != 1 && posFormat != 2) || vf1 != 4 || vf2 != 0) continue;
      if (posFormat == 1) {
        uint32_t pairSets = g.U16(st + 8);
        for (int64_t ci = 0; ci <= maxCoverage; ++ci) {
          uint64_t pv = st + g.U16(st + 10 + 2 * static_cast<uint64_t>(ci));
          uint32_t count = g.U16(pv);
          if (!g.ok) return false;
          if (ci < pairSets && !g.Has(pv + 2, 4 * uint64_t{count})) return false;
        }
      } else {
        uint64_t cd1 = st + g.U16(st + 8), cd2 = st + g.U16(st + 10);
        uint64_t c1 = g.U16(st + 12), c2 = g.U16(st + 14);
        if (!g.ok || !ClassDefFits(g, cd1) || !ClassDefFits(g, cd2)) return false;
        if (!g.Has(st + 16, 2 * c1 * c2)) return false;
      }
    }
  }
  return g.ok;
}

}  // namespace

bool ValidateFontFace(const uint8_t* data, size_t size, int index, FaceTables* out) {
  if (!data || size < 12 || index < 0) return false;
  Span file{data, size};
  uint32_t fontStart = 0;
  if (std::memcmp(data, "ttcf", 4) == 0) {
    uint32_t count = file.U32(8);
    if (static_cast<uint32_t>(index) >= count) return false;
    fontStart = file.U32(12 + 4 * uint64_t(index));
    if (!file.ok) return false;
  } else if (index != 0) {
    return false;
  }
  // stb_truetype's own answer must agree (it also checks the signatures).
  if (stbtt_GetFontOffsetForIndex(data, index) != static_cast<int>(fontStart)) return false;
  if (fontStart > 0x7FFFFFFF) return false;
  uint32_t numTables = file.U16(uint64_t{fontStart} + 4);
  if (!file.ok || !file.Has(uint64_t{fontStart} + 12, 16 * uint64_t{numTables})) return false;

  Table cmap, head, hhea, hmtx, maxp, loca, glyf, kern, gpos, cff;
  if (!FindTable(file, fontStart, numTables, "cmap", &cmap) || !FindTable(file, fontStart, numTables, "head", &head) ||
      !FindTable(file, fontStart, numTables, "hhea", &hhea) || !FindTable(file, fontStart, numTables, "hmtx", &hmtx) ||
      !FindTable(file, fontStart, numTables, "maxp", &maxp) || !FindTable(file, fontStart, numTables, "loca", &loca) ||
      !FindTable(file, fontStart, numTables, "glyf", &glyf) || !FindTable(file, fontStart, numTables, "CFF ", &cff)) {
    return false;
  }
  bool kernInFile = FindTable(file, fontStart, numTables, "kern", &kern);
  bool gposInFile = FindTable(file, fontStart, numTables, "GPOS", &gpos);
  if (!cmap.present || !head.present || !hhea.present || !hmtx.present || !maxp.present) return false;
  if (!glyf.present || !loca.present) return false;  // CFF outlines: see the header
  // stb_truetype finds a table by a non-zero offset: a table at 0 would read as absent.
  if (!cmap.offset || !head.offset || !hhea.offset || !hmtx.offset || !maxp.offset || !glyf.offset || !loca.offset)
    return false;
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4) return false;

  FaceTables t;
  t.fontStart = fontStart;
  t.indexToLocFormat = static_cast<int>(file.U16(uint64_t{head.offset} + 50));
  if (t.indexToLocFormat > 1) return false;
  t.numGlyphs = static_cast<int>(file.U16(uint64_t{maxp.offset} + 4));
  uint32_t numLong = file.U16(uint64_t{hhea.offset} + 34);
  if (numLong < 1) return false;
  uint64_t hmtxNeed = 4 * uint64_t{numLong} + 2 * uint64_t(t.numGlyphs > static_cast<int>(numLong) ? t.numGlyphs - numLong : 0);
  if (hmtx.length < hmtxNeed) return false;
  if (loca.length < (uint64_t(t.numGlyphs) + 1) * (t.indexToLocFormat ? 4 : 2)) return false;
  t.ascent = file.S16(uint64_t{hhea.offset} + 4);
  t.descent = file.S16(uint64_t{hhea.offset} + 6);

  // cmap: the encoding record stb_truetype picks (the last Windows Unicode
  // BMP / full or Unicode-platform record), and its subtable's format field.
  Span c{data + cmap.offset, cmap.length};
  uint32_t subtables = c.U16(2);
  if (!c.ok || !c.Has(4, 8 * uint64_t{subtables})) return false;
  uint64_t indexMap = 0;
  for (uint32_t i = 0; i < subtables; ++i) {
    uint64_t rec = 4 + 8 * uint64_t{i};
    uint32_t platform = c.U16(rec), encoding = c.U16(rec + 2);
    if (IsUnicodeEncoding(platform, encoding)) indexMap = c.U32(rec + 4);
  }
  if (indexMap == 0 || !c.Has(indexMap, 2)) return false;
  t.cmap = cmap.offset;
  t.cmapLength = cmap.length;
  t.indexMap = static_cast<uint32_t>(indexMap);
  t.glyf = glyf.offset;
  t.glyfLength = glyf.length;
  t.loca = loca.offset;

  // kern: stb_truetype reads format-0 pairs at 18 + 6 m for m < nPairs.
  if (kern.present && kernInFile && kern.length >= 12) {
    Span k{data + kern.offset, kern.length};
    if (k.U16(2) < 1 || k.U16(8) != 1) {
      t.kernUsable = true;  // stb_truetype stops after these fields
    } else {
      t.kernUsable = k.Has(18, 6 * uint64_t{k.U16(10)});
    }
  }
  if (gpos.present && gposInFile && gpos.length >= 10) t.gposUsable = GposFits(data + gpos.offset, gpos.length);
  *out = t;
  return true;
}

FontFace::FontFace() {
  static std::atomic<uint64_t> next{1};
  serial_ = next.fetch_add(1);
}

size_t FontFace::HeldBytes() const {
  return sizeof(FontFace) + bytes_.capacity() + memo_.capacity() * sizeof(GlyphMemo);
}

void FontFace::Initialise(std::vector<uint8_t> owned, const uint8_t* data, size_t size, int faceIndex) {
  bytes_ = std::move(owned);
  data_ = bytes_.empty() ? data : bytes_.data();
  size_ = bytes_.empty() ? size : bytes_.size();
  usable = false;
  if (!data_ || size_ == 0 || size_ > 0x7FFFFFFF) return;
  if (!ValidateFontFace(data_, size_, faceIndex, &tables)) return;
  int offset = stbtt_GetFontOffsetForIndex(data_, faceIndex);
  if (offset < 0) return;
  if (!stbtt_InitFont(&info, data_, offset)) return;
  // Tables that failed the guard are hidden from stb_truetype.
  if (!tables.kernUsable) info.kern = 0;
  if (!tables.gposUsable) info.gpos = 0;
  memo_.assign(static_cast<size_t>(tables.numGlyphs), GlyphMemo{});
  usable = true;
}

int FontFace::GlyphIndex(uint32_t cp) const {
  if (!usable) return 0;
  Span c{data_ + tables.cmap, tables.cmapLength};
  const uint64_t m = tables.indexMap;
  uint32_t glyph = 0;
  uint32_t format = c.U16(m);
  if (format == 0) {
    uint32_t bytes = c.U16(m + 2);
    if (cp + 6 < bytes) glyph = c.U8(m + 6 + cp);
  } else if (format == 6) {
    uint32_t first = c.U16(m + 6), count = c.U16(m + 8);
    if (cp >= first && cp < first + count) glyph = c.U16(m + 10 + 2 * uint64_t(cp - first));
  } else if (format == 4) {
    if (cp > 0xFFFF) return 0;
    uint32_t segcount = c.U16(m + 6) >> 1;
    uint32_t searchRange = c.U16(m + 8) >> 1;
    uint32_t entrySelector = c.U16(m + 10);
    uint32_t rangeShift = c.U16(m + 12) >> 1;
    const uint64_t endCount = m + 14;
    uint64_t search = endCount;
    if (cp >= c.U16(search + rangeShift * 2)) search += rangeShift * 2;
    search -= 2;
    while (entrySelector && c.ok) {
      searchRange >>= 1;
      uint32_t end = c.U16(search + searchRange * 2);
      if (cp > end) search += searchRange * 2;
      --entrySelector;
    }
    search += 2;
    uint32_t item = static_cast<uint16_t>((search - endCount) >> 1);
    uint32_t start = c.U16(m + 14 + segcount * 2 + 2 + 2 * item);
    uint32_t last = c.U16(endCount + 2 * item);
    if (cp < start || cp > last) return 0;
    uint32_t offset = c.U16(m + 14 + segcount * 6 + 2 + 2 * item);
    if (offset == 0) {
      glyph = static_cast<uint16_t>(cp + static_cast<uint32_t>(c.S16(m + 14 + segcount * 4 + 2 + 2 * item)));
    } else {
      glyph = c.U16(offset + (cp - start) * 2 + m + 14 + segcount * 6 + 2 + 2 * item);
    }
  } else if (format == 12 || format == 13) {
    uint32_t groups = c.U32(m + 12);
    int64_t low = 0, high = groups;
    while (low < high && c.ok) {
      int64_t mid = low + ((high - low) >> 1);
      uint32_t startChar = c.U32(m + 16 + 12 * uint64_t(mid));
      uint32_t endChar = c.U32(m + 16 + 12 * uint64_t(mid) + 4);
      if (cp < startChar) {
        high = mid;
      } else if (cp > endChar) {
        low = mid + 1;
      } else {
        uint32_t startGlyph = c.U32(m + 16 + 12 * uint64_t(mid) + 8);
        glyph = format == 12 ? startGlyph + (cp - startChar) : startGlyph;
        break;
      }
    }
  }
  if (!c.ok || glyph >= static_cast<uint32_t>(tables.numGlyphs)) return 0;
  return static_cast<int>(glyph);
}

namespace {
constexpr int kMaxCompositeDepth = 8;
constexpr uint32_t kMaxGlyphCost = 1u << 20;

// One axis of a simple glyph's points as stb_truetype decodes it: 16-bit
// sums of the deltas from `at` (already checked to lie in the glyph).
// `shortBit` marks a one-byte delta, whose sign `sameBit` gives; without
// `shortBit`, `sameBit` repeats the previous coordinate.
std::vector<int16_t> DecodeAxis(Span s, uint64_t at, const std::vector<uint8_t>& flags, uint8_t shortBit,
                                uint8_t sameBit) {
  std::vector<int16_t> values(flags.size());
  int32_t v = 0;
  for (size_t i = 0; i < flags.size(); ++i) {
    const uint8_t f = flags[i];
    if (f & shortBit) {
      const int32_t delta = static_cast<int32_t>(s.U8(at++));
      v += (f & sameBit) ? delta : -delta;
    } else if (!(f & sameBit)) {
      v += s.S16(at);
      at += 2;
    }
    values[i] = static_cast<int16_t>(v);
  }
  return values;
}

// Every point, and the origin, which move and line vertices carry as their
// control point.
GlyphExtent SimpleGlyphExtent(Span s, uint64_t xStart, uint64_t yStart, const std::vector<uint8_t>& flags) {
  const std::vector<int16_t> xs = DecodeAxis(s, xStart, flags, 2, 16);
  const std::vector<int16_t> ys = DecodeAxis(s, yStart, flags, 4, 32);
  GlyphExtent extent;
  extent.Add(0, 0);
  for (size_t i = 0; i < flags.size(); ++i) extent.Add(xs[i], ys[i]);
  return extent;
}
}  // namespace

// Walks the glyph the way stbtt__GetGlyphShapeTT does, within its loca range.
// On success `summary` holds the expanded point count, the nesting height and
// the outline's extent.
bool FontFace::CheckGlyph(int glyph, int depth, GlyphMemo* summary) const {
  *summary = GlyphMemo{};
  if (glyph < 0 || glyph >= tables.numGlyphs) return true;  // stb_truetype draws nothing
  GlyphMemo& memo = memo_[static_cast<size_t>(glyph)];
  if (memo.state == 2) {
    *summary = memo;
    return depth + memo.height <= kMaxCompositeDepth;
  }
  if (memo.state == 1 || memo.state == 3) return false;  // a cycle, or known bad
  if (depth > kMaxCompositeDepth) return false;
  Span file{data_, size_};
  uint64_t g1, g2;
  if (tables.indexToLocFormat == 0) {
    g1 = uint64_t{file.U16(tables.loca + 2 * uint64_t(glyph))} * 2;
    g2 = uint64_t{file.U16(tables.loca + 2 * uint64_t(glyph) + 2)} * 2;
  } else {
    g1 = file.U32(tables.loca + 4 * uint64_t(glyph));
    g2 = file.U32(tables.loca + 4 * uint64_t(glyph) + 4);
  }
  if (!file.ok) return false;
  if (g1 == g2) {
    memo.state = 2;
    return true;
  }
  if (g1 > g2 || g2 > tables.glyfLength || g2 - g1 < 10) {
    memo.state = 3;
    return false;
  }
  Span s{data_ + tables.glyf + g1, g2 - g1};
  int contours = s.S16(0);
  uint64_t total = 0;
  int tallest = 0;
  GlyphExtent extent;
  bool safe = true;
  if (contours > 0) {
    uint32_t n = s.U16(10 + 2 * uint64_t(contours) - 2) + 1;
    uint32_t instructions = s.U16(10 + 2 * uint64_t(contours));
    uint64_t p = 10 + 2 * uint64_t(contours) + 2 + instructions;
    uint32_t flag = 0, repeat = 0;
    uint64_t xBytes = 0, yBytes = 0;
    std::vector<uint8_t> flags(n);
    for (uint32_t i = 0; i < n && s.ok; ++i) {
      if (repeat == 0) {
        flag = s.U8(p++);
        if (flag & 8) repeat = s.U8(p++);
      } else {
        --repeat;
      }
      flags[i] = static_cast<uint8_t>(flag);
      xBytes += (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
      yBytes += (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
    }
    safe = s.ok && s.Has(p, xBytes + yBytes);
    // stb_truetype starts each contour at the point after an end point; a
    // contour starting off-curve looks at the next point, which for the last
    // point lies beyond its vertex array. Replay its contour walk.
    uint32_t nextMove = 0, j = 0;
    for (uint32_t i = 0; i < n && safe; ++i) {
      if (nextMove != i) continue;
      const bool startOff = !(flags[i] & 1);
      if (startOff && i + 1 >= n) safe = false;
      if (startOff && i + 1 < n && (flags[i + 1] & 1)) ++i;
      nextMove = 1 + s.U16(10 + 2 * uint64_t{j});
      ++j;
      if (!s.ok || j > static_cast<uint32_t>(contours)) safe = false;
    }
    if (safe) extent = SimpleGlyphExtent(s, p, p + xBytes, flags);
    total = uint64_t{n} + 2 * uint64_t(contours);
  } else if (contours < 0) {
    uint64_t p = 10;
    bool more = true;
    while (more && safe) {
      uint32_t f = s.U16(p);
      int child = static_cast<int>(s.U16(p + 2));
      p += 4;
      ComponentTransform t;
      if (f & 2) {
        const bool words = f & 1;
        t.e = static_cast<float>(words ? s.S16(p) : static_cast<int8_t>(s.U8(p)));
        t.f = static_cast<float>(words ? s.S16(p + 2) : static_cast<int8_t>(s.U8(p + 1)));
        p += words ? 4 : 2;
      }
      auto f2dot14 = [&s](uint64_t at) { return static_cast<float>(s.S16(at)) / 16384.0f; };
      if (f & (1 << 3)) {
        t.a = t.d = f2dot14(p);
        p += 2;
      } else if (f & (1 << 6)) {
        t.a = f2dot14(p);
        t.d = f2dot14(p + 2);
        p += 4;
      } else if (f & (1 << 7)) {
        t.a = f2dot14(p);
        t.b = f2dot14(p + 2);
        t.c = f2dot14(p + 4);
        t.d = f2dot14(p + 6);
        p += 8;
      }
      if (!s.ok || p > s.size) {
        safe = false;
        break;
      }
      memo.state = 1;
      GlyphMemo part;
      GlyphExtent placed;
      if (!CheckGlyph(child, depth + 1, &part) || !TransformExtent(part.extent, t, &placed)) safe = false;
      extent.Merge(placed);
      total += part.cost;
      tallest = std::max(tallest, part.height + 1);
      if (total > kMaxGlyphCost) safe = false;
      more = (f & (1 << 5)) != 0;
    }
  }
  if (!safe || total > kMaxGlyphCost) {
    memo.state = 3;
    return false;
  }
  memo.state = 2;
  memo.cost = static_cast<uint32_t>(total);
  memo.height = static_cast<uint8_t>(tallest);
  memo.extent = extent;
  *summary = memo;
  return depth + tallest <= kMaxCompositeDepth;
}

bool FontFace::GlyphIsSafe(int glyph) const {
  if (!usable) return false;
  std::lock_guard<std::mutex> lock(memoMutex_);
  GlyphMemo summary;
  return CheckGlyph(glyph, 0, &summary);
}

std::string FontFaceKey(const FontEntry& entry) {
  if (entry.data) return entry.name;
  return entry.path + "#" + std::to_string(entry.faceIndex);
}

namespace {

struct CachedFace {
  std::shared_ptr<const FontFace> face;
  size_t bytes = 0;
  uint64_t lastUse = 0;
};

struct FaceCache {
  std::mutex mutex;
  std::map<std::string, CachedFace> faces;
  size_t bytes = 0;
  size_t limit = kFontFaceCacheLimit;
  uint64_t clock = 0;
  size_t dropped = 0;
};

FaceCache& Faces() {
  static auto* cache = new FaceCache();
  return *cache;
}

// Drops the least recently used faces that only the cache holds until the
// rest fit the limit; `keep` (the face just asked for) always stays. Under
// the cache's mutex, so no caller can take a new hold meanwhile.
void Trim(FaceCache& cache, const FontFace* keep) {
  while (cache.bytes > cache.limit) {
    auto oldest = cache.faces.end();
    for (auto it = cache.faces.begin(); it != cache.faces.end(); ++it) {
      const CachedFace& c = it->second;
      if (c.face.get() == keep || c.face.use_count() > 1) continue;
      if (oldest == cache.faces.end() || c.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest == cache.faces.end()) return;
    ForgetGlyphs(oldest->second.face->Serial());
    cache.bytes -= oldest->second.bytes;
    cache.faces.erase(oldest);
    ++cache.dropped;
  }
}

std::shared_ptr<const FontFace> LoadFace(const FontEntry& entry) {
  auto face = std::make_shared<FontFace>();
  if (entry.data) {
    face->Initialise({}, entry.data, static_cast<size_t>(entry.dataSize), entry.faceIndex);
  } else if (!entry.path.empty()) {
    std::vector<uint8_t> bytes;
    if (FILE* file = platform::IsRegularFile(entry.path) ? std::fopen(entry.path.c_str(), "rb") : nullptr) {
      int64_t size = platform::FileLength(file);
      bool rewound = platform::SeekFile(file, 0, SEEK_SET);
      if (rewound && size >= 1 && size <= kMaxFontFile - 1) {
        bytes.resize(static_cast<size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
      }
      std::fclose(file);
    }
    if (!bytes.empty()) face->Initialise(std::move(bytes), nullptr, 0, entry.faceIndex);
  }
  return face;
}

}  // namespace

std::shared_ptr<const FontFace> LoadFontFace(const FontEntry& entry) {
  const std::string key = FontFaceKey(entry);
  FaceCache& cache = Faces();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto found = cache.faces.find(key);
  if (found == cache.faces.end()) {
    CachedFace fresh;
    fresh.face = LoadFace(entry);
    fresh.bytes = fresh.face->HeldBytes();
    cache.bytes += fresh.bytes;
    found = cache.faces.emplace(key, std::move(fresh)).first;
  }
  found->second.lastUse = ++cache.clock;
  std::shared_ptr<const FontFace> face = found->second.face;
  Trim(cache, face.get());
  return face;
}

FontFaceCacheStats GetFontFaceCacheStats() {
  FaceCache& cache = Faces();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return {cache.faces.size(), cache.bytes, cache.dropped};
}

void SetFontFaceCacheLimit(size_t bytes) {
  FaceCache& cache = Faces();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.limit = bytes;
  Trim(cache, nullptr);
}

}  // namespace labels
