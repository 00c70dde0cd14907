// Test fixtures for the font catalogue: real faces from the pinned npm
// packages, taken apart into tables and put together again with our own
// naming tables, as single fonts or collections, written into temp folders.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A path that cannot be opened gives an empty vector and raises no error here.
inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  // An output stream does not create folders, so the parents are made first; this lets tests write
  // nested paths such as sub/twin2.ttf directly.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FontPath(const char* relative) {
  return std::string(OV_NODE_MODULES) + "/@expo-google-fonts/" + relative;
}
inline Bytes ShareTechMono() { return ReadBytes(FontPath("share-tech-mono/400Regular/ShareTechMono_400Regular.ttf")); }
inline Bytes Anton() { return ReadBytes(FontPath("anton/400Regular/Anton_400Regular.ttf")); }

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  // Each byte is widened before its shift, because a promoted int would have its sign bit hit by a
  // first byte of 0x80 or more.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// Keeps only the low 16 bits, so a larger value wraps: 0x12345 is stored as 0x2345.
inline void Put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v >> 8));
  b->push_back(uint8_t(v));
}
inline void Put32(Bytes* b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
// Overwrites four bytes that must already exist. BuildFonts uses it to fill in offsets that are
// unknown when the space is set aside.
inline void Set32(Bytes* b, size_t at, uint32_t v) {
  (*b)[at] = uint8_t(v >> 24);
  (*b)[at + 1] = uint8_t(v >> 16);
  (*b)[at + 2] = uint8_t(v >> 8);
  (*b)[at + 3] = uint8_t(v);
}

struct Face {
  uint32_t version = 0x00010000;
  // The order matters: BuildFonts writes directory records and data in this order without sorting,
  // and Find returns the first match for a tag.
  std::vector<std::pair<std::string, Bytes>> tables;  // tag, bytes
  // The pointer goes stale once Replace adds a new table, since the vector may then move its
  // elements.
  Bytes* Find(const std::string& tag) {
    for (auto& t : tables)
      if (t.first == tag) return &t.second;
    return nullptr;
  }
  // Taking the bytes by value lets a caller pass one of this face's own tables: the copy exists
  // before emplace_back can reallocate.
  void Replace(const std::string& tag, Bytes bytes) {
    if (Bytes* t = Find(tag)) {
      *t = std::move(bytes);
    } else {
      tables.emplace_back(tag, std::move(bytes));
    }
  }
};

// The tables of a single-face font file.
inline Face ParseFace(const Bytes& font) {
  Face face;
  face.version = Be32(font.data());
  // The input must be a well-formed single font, as the count, offsets and lengths are used
  // unchecked. The table count follows the 4-byte version.
  uint32_t n = Be16(font.data() + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = font.data() + 12 + 16 * i;
    // Directory records take 16 bytes: tag, checksum, offset, length. Offsets count from the start
    // of the file, and the checksum at r + 4 is dropped.
    uint32_t off = Be32(r + 8), len = Be32(r + 12);
    face.tables.emplace_back(std::string(reinterpret_cast<const char*>(r), 4),
                             Bytes(font.begin() + off, font.begin() + off + len));
  }
  return face;
}

// Puts new bytes in place of one glyph's outline: glyf is rebuilt and loca
// rewritten in the long format (head's indexToLocFormat set to 1).
inline void ReplaceGlyph(Face* face, int glyph, const Bytes& outline) {
  Bytes& head = *face->Find("head");
  const Bytes& glyf = *face->Find("glyf");
  const Bytes& loca = *face->Find("loca");
  const bool longLoca = Be16(head.data() + 50) != 0;
  // The loca table has one entry more than there are glyphs, to mark the end of the last one. A
  // short table of 202 bytes has 101 entries, hence 100 glyphs.
  const size_t glyphs = loca.size() / (longLoca ? 4 : 2) - 1;
  // Short entries hold half the byte offset, so a stored 30 means byte 60.
  auto at = [&](size_t g) { return longLoca ? Be32(loca.data() + 4 * g) : Be16(loca.data() + 2 * g) * 2u; };
  Bytes newGlyf, newLoca;
  for (size_t g = 0; g < glyphs; ++g) {
    Put32(&newLoca, uint32_t(newGlyf.size()));
    if (g == size_t(glyph)) {
      newGlyf.insert(newGlyf.end(), outline.begin(), outline.end());
    } else {
      newGlyf.insert(newGlyf.end(), glyf.begin() + at(g), glyf.begin() + at(g + 1));
    }
    while (newGlyf.size() % 4) newGlyf.push_back(0);
  }
  // The closing entry gives the last glyph its end. From here the old offsets are no longer
  // needed, so the format flag and both tables can change.
  Put32(&newLoca, uint32_t(newGlyf.size()));
  head[50] = 0;
  head[51] = 1;
  face->Replace("glyf", std::move(newGlyf));
  face->Replace("loca", std::move(newLoca));
}

// Lays out faces with their directories first, then all tables (4-byte
// aligned); a collection ("ttcf" 1.0) when more than one face or asked to.
inline Bytes BuildFonts(const std::vector<Face>& faces, bool collection) {
  Bytes out;
  // The flag alone decides whether a header is reserved: 12 bytes plus one 4-byte offset per face,
  // so 12 faces need 60. Without it the first directory starts at byte 0.
  size_t headerSize = collection ? 12 + 4 * faces.size() : 0;
  out.resize(headerSize);
  std::vector<size_t> dirAt;
  for (const Face& f : faces) {
    dirAt.push_back(out.size());
    Put32(&out, f.version);
    Put16(&out, uint32_t(f.tables.size()));
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, 0);
    // Zeroed room for the records, filled in below once the position of each table is known.
    out.resize(out.size() + 16 * f.tables.size());
  }
  for (size_t k = 0; k < faces.size(); ++k) {
    for (size_t i = 0; i < faces[k].tables.size(); ++i) {
      while (out.size() % 4) out.push_back(0);
      const auto& t = faces[k].tables[i];
      size_t rec = dirAt[k] + 12 + 16 * i;
      // Exactly four characters are copied, so shorter tags need their padding space, as in "CFF
      // ".
      std::memcpy(out.data() + rec, t.first.data(), 4);
      Set32(&out, rec + 4, 0);
      // The offset must be taken before the insert moves the end of the buffer. It is absolute
      // within the file, also inside a collection.
      Set32(&out, rec + 8, uint32_t(out.size()));
      Set32(&out, rec + 12, uint32_t(t.second.size()));
      out.insert(out.end(), t.second.begin(), t.second.end());
    }
  }
  if (collection) {
    std::memcpy(out.data(), "ttcf", 4);
    Set32(&out, 4, 0x00010000);
    Set32(&out, 8, uint32_t(faces.size()));
    for (size_t k = 0; k < faces.size(); ++k) Set32(&out, 12 + 4 * k, uint32_t(dirAt[k]));
  }
  return out;
}

// Tests fill this by position, so the field order must stay: {3, 1, 0x409, 1, bytes}.
struct NameRecord {
  uint16_t platform, encoding, language, nameId;
  Bytes text;  // encoded bytes
};
inline Bytes Utf16Be(const std::u16string& s) {
  Bytes b;
  // Surrogate halves are written as they come, so U+1F600 becomes D8 3D DE 00.
  for (char16_t c : s) Put16(&b, c);
  return b;
}
inline Bytes Latin(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline NameRecord Win(uint16_t id, const std::u16string& s, uint16_t language = 0x0409) {
  return {3, 1, language, id, Utf16Be(s)};
}
inline NameRecord Mac(uint16_t id, const std::string& s) { return {1, 0, 0, id, Latin(s)}; }
inline NameRecord Uni(uint16_t id, const std::u16string& s) { return {0, 3, 0, id, Utf16Be(s)}; }

// Records keep the caller's order, which lets tests decide which of two equal candidates comes
// first. Lengths and offsets are 16-bit, so the strings must stay under 64 KiB in total; a
// 30,000-character family takes 60,000 bytes.
inline Bytes MakeNameTable(const std::vector<NameRecord>& records) {
  Bytes t;
  Put16(&t, 0);
  Put16(&t, uint32_t(records.size()));
  // Strings begin right after the records: with two records that is 6 + 24 = 30. Record offsets
  // count from there, not from the start of the table.
  Put16(&t, uint32_t(6 + 12 * records.size()));
  Bytes storage;
  for (const NameRecord& r : records) {
    Put16(&t, r.platform);
    Put16(&t, r.encoding);
    Put16(&t, r.language);
    Put16(&t, r.nameId);
    Put16(&t, uint32_t(r.text.size()));
    Put16(&t, uint32_t(storage.size()));
    storage.insert(storage.end(), r.text.begin(), r.text.end());
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

// A real face (Share Tech Mono's outlines) under the given names.
inline Bytes NamedFont(const std::vector<NameRecord>& records, const Bytes& base = ShareTechMono()) {
  Face face = ParseFace(base);
  face.Replace("name", MakeNameTable(records));
  return BuildFonts({face}, false);
}
inline Bytes FamilyFont(const std::u16string& family, const Bytes& base = ShareTechMono()) {
  return NamedFont({Win(1, family), Win(2, u"Regular")}, base);
}

// True when text is well-formed UTF-8: shortest forms, no surrogates, at
// most U+10FFFF.
inline bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Length 0 marks bytes that cannot start a character: continuation bytes, 0xC0, 0xC1 and
    // anything above 0xF4.
    const size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4   ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t cp = length == 1 ? c : c & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // Indexed by sequence length, this rejects overlong forms: E0 80 80 decodes to 0, below the
    // 0x800 required of three bytes.
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// True when valid UTF-8 text holds a C0 or C1 control character or DEL.
inline bool HasControlCharacter(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // C1 controls are encoded as C2 80 to C2 9F; C2 A0, the no-break space, is not one.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// A fresh empty folder under the system temp folder.
inline std::filesystem::path TempFolder(const std::string& name) {
  // The name is fixed, so a second call with the same name wipes the first folder; tests need
  // distinct names.
  auto path = std::filesystem::temp_directory_path() / ("ov_labels_" + name);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace fixtures
