// Font catalogue and font-folder scan. See font_catalogue.h.
#include "labels/font_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "labels/font_display_name.h"
#include "platform/platform.h"

extern "C" {
// Each face is a pair of symbols with C linkage; its size is the distance from the first to the
// _end one, taken in FixedFontEntries.
extern const unsigned char ov_font_anton[], ov_font_anton_end[];
extern const unsigned char ov_font_oswald[], ov_font_oswald_end[];
extern const unsigned char ov_font_bebas_neue[], ov_font_bebas_neue_end[];
extern const unsigned char ov_font_be_vietnam_pro_black[], ov_font_be_vietnam_pro_black_end[];
extern const unsigned char ov_font_archivo_black[], ov_font_archivo_black_end[];
extern const unsigned char ov_font_share_tech_mono[], ov_font_share_tech_mono_end[];
extern const unsigned char ov_font_vt323[], ov_font_vt323_end[];
extern const unsigned char ov_font_press_start_2p[], ov_font_press_start_2p_end[];
}

namespace labels {
namespace {

struct Embedded {
  const char* family;
  const unsigned char* begin;
  const unsigned char* end;
};
// The eight built-in faces in catalogue order (data/CMakeLists.txt embeds them).
const Embedded kEmbedded[] = {
    {"Anton", ov_font_anton, ov_font_anton_end},
    {"Oswald", ov_font_oswald, ov_font_oswald_end},
    {"Bebas Neue", ov_font_bebas_neue, ov_font_bebas_neue_end},
    {"Be Vietnam Pro Black", ov_font_be_vietnam_pro_black, ov_font_be_vietnam_pro_black_end},
    {"Archivo Black", ov_font_archivo_black, ov_font_archivo_black_end},
    {"Share Tech Mono", ov_font_share_tech_mono, ov_font_share_tech_mono_end},
    {"VT323", ov_font_vt323, ov_font_vt323_end},
    {"Press Start 2P", ov_font_press_start_2p, ov_font_press_start_2p_end},
};

// Font files store numbers big-endian. Building them from single bytes gives the same value on any
// host and needs no alignment, which table offsets taken from a file do not promise.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// A font file opened with fopen "rb"; reads bounded by its size.
class FileSource : public ByteSource {
 public:
  // Borrows the open file and does not close it: ScanFontFolder does that once the source is out
  // of use.
  FileSource(FILE* file, uint64_t size) : file_(file), size_(size) {}
  bool ReadAt(uint64_t offset, void* out, size_t n) override {
    // Written as a subtraction because offset + n could wrap. With size 100 and offset 96, n = 8
    // fails since 8 > 4; the first test keeps the subtraction from going below zero.
    if (offset > size_ || n > size_ - offset) return false;
    if (!platform::SeekFile(file_, static_cast<int64_t>(offset), SEEK_SET)) return false;
    return std::fread(out, 1, n, file_) == n;
  }

 private:
  FILE* file_;
  uint64_t size_;
};

}  // namespace

bool MemorySource::ReadAt(uint64_t offset, void* out, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  // An empty read inside the range succeeds, but memcpy must not be given a null pointer even for
  // zero bytes, so it is skipped.
  if (n) std::memcpy(out, data_ + offset, n);
  return true;
}

// The order is part of the contract: the pixel entry takes index 0, so kEmbedded[3] lands at
// kFallbackEntry (4) and kEmbedded[5] at kLabelDefaultEntry (6). Adding or moving a face means
// checking both constants.
FontCatalogue FixedFontEntries() {
  FontCatalogue list;
  list.reserve(9);
  FontEntry pixel;
  pixel.name = "Built-in Pixel";
  list.push_back(pixel);
  for (const Embedded& e : kEmbedded) {
    FontEntry entry;
    entry.name = std::string(e.family) + " (Ostrel)";
    // Points straight at the embedded bytes without a copy; path stays empty for these entries.
    entry.data = e.begin;
    entry.dataSize = static_cast<uint64_t>(e.end - e.begin);
    list.push_back(entry);
  }
  return list;
}

bool HasFontExtension(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) {
    // Folds ASCII letters by hand, so the result does not depend on the C locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

std::vector<uint32_t> ReadFaceOffsets(ByteSource& source, const uint8_t header[12]) {
  std::vector<uint32_t> offsets;
  if (std::memcmp(header, "ttcf", 4) != 0) {
    offsets.push_back(0);
    return offsets;
  }
  // The cut to 8 faces also keeps the read below inside raw, which holds 32 bytes.
  uint32_t count = std::min(Be32(header + 8), kMaxCollectionFaces);
  uint8_t raw[4 * kMaxCollectionFaces];
  // On a failed read the list is empty, so ReadFontFileFaces adds nothing for this file.
  if (count == 0 || !source.ReadAt(12, raw, 4 * count)) return offsets;
  for (uint32_t k = 0; k < count; ++k) offsets.push_back(Be32(raw + 4 * k));
  return offsets;
}

// True means only that the directory was read. A face with missing outlines, or with a cmap that
// cannot be read, also returns true but leaves drawable false, so callers must test both.
bool ReadFaceDirectory(ByteSource& source, uint64_t faceOffset, FaceDirectory* directory) {
  *directory = FaceDirectory{};
  uint8_t head[12];
  if (!source.ReadAt(faceOffset, head, 12)) return false;
  uint32_t numTables = Be16(head + 4);
  // The upper limit bounds the directory to the 16 * 80 = 1280 bytes of dir.
  if (numTables < 1 || numTables > kMaxTables) return false;
  uint8_t dir[16 * kMaxTables];
  if (!source.ReadAt(faceOffset + 12, dir, 16 * numTables)) return false;
  bool glyf = false, loca = false;
  uint32_t cmapOffset = 0, cmapLength = 0;
  for (uint32_t i = 0; i < numTables; ++i) {
    const uint8_t* record = dir + 16 * i;
    if (std::memcmp(record, "name", 4) == 0) {
      directory->hasName = true;
      directory->nameOffset = Be32(record + 8);
      directory->nameLength = Be32(record + 12);
    }
    // The first cmap record, as the guard and stb_truetype take it.
    if (std::memcmp(record, "cmap", 4) == 0 && cmapLength == 0) {
      cmapOffset = Be32(record + 8);
      cmapLength = Be32(record + 12);
    }
    glyf = glyf || std::memcmp(record, "glyf", 4) == 0;
    loca = loca || std::memcmp(record, "loca", 4) == 0;
  }
  // The length test also protects the subtraction below, which is unsigned and would wrap for a
  // cmap shorter than its 4-byte header.
  if (!glyf || !loca || cmapLength < 4) return true;
  // A Unicode encoding record: without one no text can be looked up.
  uint8_t cmapHead[4];
  if (!source.ReadAt(cmapOffset, cmapHead, 4)) return true;
  // The count the font claims is cut to the records that fit its table: a 28-byte cmap has room
  // for (28 - 4) / 8 = 3, whatever the header says.
  const uint32_t records = std::min<uint32_t>(Be16(cmapHead + 2), (cmapLength - 4) / 8);
  std::vector<uint8_t> encodings(8 * static_cast<size_t>(records));
  // The offset is widened first, since adding 4 in 32 bits could wrap to the start of the file.
  if (!source.ReadAt(uint64_t{cmapOffset} + 4, encodings.data(), encodings.size())) return true;
  for (uint32_t i = 0; i < records && !directory->drawable; ++i) {
    const uint8_t* r = encodings.data() + 8 * static_cast<size_t>(i);
    directory->drawable = IsUnicodeEncoding(Be16(r), Be16(r + 2)) && Be32(r + 4) != 0;
  }
  return true;
}

// The length is checked before the resize, so a font cannot make us allocate more than 1 MiB. On a
// failed read the table contents are not to be used.
bool ReadNameTable(ByteSource& source, const FaceDirectory& directory, std::vector<uint8_t>* table) {
  if (!directory.hasName) return false;
  if (directory.nameLength < 1 || directory.nameLength > kMaxNameTable) return false;
  table->resize(directory.nameLength);
  return source.ReadAt(directory.nameOffset, table->data(), directory.nameLength);
}

// Walks the records once and keeps the best string per name ID in four slots. Family and style are
// chosen separately at the end, so a font with ID 16 but no ID 17 gets its style from ID 2.
FontNames ReadNamingTable(const uint8_t* t, size_t size) {
  // Kept strings and their priorities for IDs 1, 2, 16, 17.
  std::string kept[4];
  int priority[4] = {0, 0, 0, 0};
  // 18 bytes are the 6-byte header and one 12-byte record; anything shorter yields empty names.
  if (size >= 18) {
    uint32_t count = Be16(t + 2);
    uint32_t storage = Be16(t + 4);
    for (uint32_t i = 0; i < count; ++i) {
      size_t at = 6 + 12 * static_cast<size_t>(i);
      // Later records lie further on, so the walk can stop here, while a record whose string falls
      // outside the table is skipped alone.
      if (at + 12 > size) break;
      const uint8_t* r = t + at;
      uint32_t platformId = Be16(r), encoding = Be16(r + 2), language = Be16(r + 4), nameId = Be16(r + 6);
      uint32_t length = Be16(r + 8), offset = Be16(r + 10);
      int slot = nameId == 1 ? 0 : nameId == 2 ? 1 : nameId == 16 ? 2 : nameId == 17 ? 3 : -1;
      if (slot < 0) continue;
      // The sum is done in size_t, so three 16-bit values cannot wrap.
      if (static_cast<size_t>(storage) + offset + length > size) continue;
      const uint8_t* s = t + storage + offset;
      std::string text;
      int prio = 0;
      if (platformId == 3 || platformId == 0) {
        prio = (platformId == 3 && language == 0x0409) ? 3 : 2;
        // Lengths are in bytes and units are two bytes wide; the last byte of an odd length is
        // dropped.
        std::u16string units(length / 2, u'\0');
        for (uint32_t u = 0; u < length / 2; ++u) units[u] = static_cast<char16_t>(Be16(s + 2 * u));
        // Surrogate pairs joined, lone halves as U+FFFD: valid UTF-8 for the host.
        text = platform::Utf16ToUtf8(units);
      } else if (platformId == 1 && encoding == 0 && length > 0) {
        prio = 1;
        // Bytes above ASCII become a question mark, since copied as they are they would not be
        // valid UTF-8.
        for (uint32_t u = 0; u < length; ++u) text.push_back(s[u] >= 0x80 ? '?' : static_cast<char>(s[u]));
      } else {
        continue;
      }
      text = WithoutControlCharacters(text);
      // The comparison is strict, so the first of equal priority stays. A string that is empty
      // after cleaning does not raise the priority, which leaves the slot open to a lower one.
      if (!text.empty() && prio > priority[slot]) {
        kept[slot] = std::move(text);
        priority[slot] = prio;
      }
    }
  }
  FontNames names;
  names.family = !kept[2].empty() ? kept[2] : kept[0];
  names.style = !kept[3].empty() ? kept[3] : kept[1];
  return names;
}

std::string DisplayName(const FontNames& names) {
  if (names.style.empty() || names.style == "Regular" || names.style == "Book") return names.family;
  return names.family + " " + names.style;
}

void ReadFontFileFaces(ByteSource& source, const std::string& path, std::vector<FontEntry>* list) {
  uint8_t header[12];
  if (!source.ReadAt(0, header, 12)) return;
  std::vector<uint32_t> offsets = ReadFaceOffsets(source, header);
  std::vector<uint8_t> table;
  // k is the face's place in the collection and is stored as faceIndex, so skipped faces still
  // count: if face 0 is not drawable, face 1 keeps index 1.
  for (size_t k = 0; k < offsets.size(); ++k) {
    FaceDirectory directory;
    if (!ReadFaceDirectory(source, offsets[k], &directory) || !directory.drawable) continue;
    if (!ReadNameTable(source, directory, &table)) continue;
    FontNames names = ReadNamingTable(table.data(), table.size());
    if (names.family.empty() || names.family[0] == '.') continue;
    FontEntry entry;
    entry.name = DisplayName(names);
    entry.path = path;
    entry.faceIndex = static_cast<int32_t>(k);
    list->push_back(std::move(entry));
  }
}

void ScanFontFolder(const std::string& folder, std::vector<FontEntry>* list, int depth) {
  // Depth 0 to 3 are listed and a call at depth 4 returns at once, which also ends the recursion
  // when folder links form a loop.
  if (depth >= kMaxScanDepth || list->size() > kMaxScanEntries) return;
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder, static_cast<size_t>(-1), &entries)) return;
  for (const platform::FolderEntry& found : entries) {
    std::string path = platform::JoinPath(folder, found.name);
    if (found.isDirectory) {
      ScanFontFolder(path, list, depth + 1);
      continue;
    }
    if (!HasFontExtension(found.name)) continue;
    if (!platform::IsRegularFile(path)) continue;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) continue;
    int64_t size = platform::FileLength(file);
    // The lower bound is the 12-byte header ReadFontFileFaces starts with, and it rules out a
    // negative length before the cast to unsigned.
    if (size >= 12 && size <= kMaxFontFile) {
      FileSource source(file, static_cast<uint64_t>(size));
      ReadFontFileFaces(source, path, list);
    }
    std::fclose(file);
  }
}

FontCatalogue BuildFontCatalogue(const std::vector<std::string>& folders) {
  FontCatalogue catalogue = FixedFontEntries();
  std::vector<FontEntry> scanned;
  for (const std::string& folder : folders) ScanFontFolder(folder, &scanned, 0);
  std::sort(scanned.begin(), scanned.end(),
            [](const FontEntry& a, const FontEntry& b) { return a.name < b.name; });
  // Sorting puts equal names side by side, so comparing with the last one kept is enough to drop
  // repeats. The pointer stays valid because scanned is not changed in the loop.
  const std::string* last = nullptr;
  for (const FontEntry& entry : scanned) {
    if (catalogue.size() >= kMaxCatalogue) break;
    if (last && *last == entry.name) continue;
    catalogue.push_back(entry);
    last = &entry.name;
  }
  // Runs after the cap, so names that did not make the list cannot force a number onto one that
  // did. Entries keep the order of their full names.
  ShortenLongNames(&catalogue);
  return catalogue;
}

const FontCatalogue& GetFontCatalogue() {
  static std::once_flag once;
  static FontCatalogue* catalogue = nullptr;
  // call_once makes other first callers wait until the scan is done. The catalogue is never
  // deleted, so the returned reference holds until the process ends, even during static
  // destruction.
  std::call_once(once, [] { catalogue = new FontCatalogue(BuildFontCatalogue(platform::FontFolders())); });
  return *catalogue;
}

}  // namespace labels
