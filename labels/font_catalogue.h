// labels/ font catalogue: the process-wide ordered list of font
// faces behind the `Font` option: "Built-in Pixel", the eight embedded faces,
// then the faces found by scanning font folders, sorted by display name.
//
// Owns: the catalogue (built once per process under a once-flag, read-only
// afterwards, no lock needed to read it). Threads: any. Costs: the first call
// scans the font folders, reading only headers, table directories, cmap
// encoding records and naming tables (bounded: 4 folder levels, 4000 entries, 8 faces per collection, 80
// tables, 1 MiB naming table, 64 MiB files); later calls are free.
//
// The scan reads untrusted files: every read is bounded by the file size and
// the table sizes, and the readers below take plain byte ranges so that they
// can be fuzzed (tests/fuzz).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace labels {

struct FontEntry {
  std::string name;            // display name (UTF-8); cache key of embedded faces
  std::string path;            // scanned face: full narrow (ANSI) path; else empty
  int32_t faceIndex = 0;       // face inside a collection
  const uint8_t* data = nullptr;  // embedded font bytes, or null
  uint64_t dataSize = 0;
};
using FontCatalogue = std::vector<FontEntry>;

inline constexpr size_t kMaxCatalogue = 700;
inline constexpr size_t kMaxScanEntries = 4000;
inline constexpr int kMaxScanDepth = 4;
inline constexpr uint32_t kMaxCollectionFaces = 8;
inline constexpr uint32_t kMaxTables = 80;
inline constexpr uint32_t kMaxNameTable = 1048576;
inline constexpr int64_t kMaxFontFile = 67108864;  // scan limit; the loader takes one byte less

// The catalogue of this process: built on first use from platform::FontFolders().
const FontCatalogue& GetFontCatalogue();

// The nine fixed entries: "Built-in Pixel" and the eight embedded faces.
FontCatalogue FixedFontEntries();
// Index of "Be Vietnam Pro Black (Ostrel)", the fallback face for missing glyphs.
inline constexpr size_t kFallbackEntry = 4;
// Index of "Share Tech Mono (Ostrel)", used by labels when Font is 0.
inline constexpr size_t kLabelDefaultEntry = 6;

// A pure catalogue build: the fixed entries, then the faces of the folders
// (each scanned at depth 0), sorted by display name as byte strings,
// de-duplicated by name, at most 700 entries in all; then names longer than
// 64 characters are cut, each staying unique (font_display_name.h).
FontCatalogue BuildFontCatalogue(const std::vector<std::string>& folders);

// Appends the faces of one folder tree to list (ScanFontFolder).
void ScanFontFolder(const std::string& folder, std::vector<FontEntry>* list, int depth);

// True when a file name is scanned: longer than 4 characters and ending,
// case-insensitively, in ".ttf", ".otf" or ".ttc".
bool HasFontExtension(const std::string& name);

// Random access to the bytes of one font file, bounded by its size.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly n bytes at offset; false when any of them lies outside.
  virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

// A ByteSource over memory (tests, fuzzing).
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// The collection header: face offsets of a file whose first 12 bytes are
// given ("ttcf": count at byte 8 cut to 8, offsets from byte 12; otherwise
// one face at offset 0). Empty when the offsets cannot be read.
std::vector<uint32_t> ReadFaceOffsets(ByteSource& source, const uint8_t header[12]);

// The cmap encodings our glyph lookup understands (and stb_truetype picks):
// Unicode platform, or Windows Unicode BMP / full repertoire.
inline bool IsUnicodeEncoding(uint32_t platformId, uint32_t encodingId) {
  return platformId == 0 || (platformId == 3 && (encodingId == 1 || encodingId == 10));
}

// What the scan takes from a face's table directory.
struct FaceDirectory {
  bool hasName = false;  // the last "name" record
  uint32_t nameOffset = 0, nameLength = 0;
  // TrueType outlines (glyf and loca) and a Unicode cmap record: the faces
  // the text layout can draw. PostScript (CFF) outlines are not drawn (the
  // guard in font_face.h refuses them), nor are symbol-encoded faces, so
  // neither is listed.
  bool drawable = false;
};
// Reads the 12-byte header and table directory (1..80 tables) of the face at
// offset, and the encoding records of its cmap. False on a failed header or
// directory read or on the table limit.
bool ReadFaceDirectory(ByteSource& source, uint64_t faceOffset, FaceDirectory* directory);
// The naming table the directory points at (1 .. 1 MiB). False on a failed
// read or the limit.
bool ReadNameTable(ByteSource& source, const FaceDirectory& directory, std::vector<uint8_t>* table);

struct FontNames {
  std::string family;  // ID 16, else ID 1
  std::string style;   // ID 17, else ID 2
};
// Naming-table priorities: 3 (Windows, 0x0409),
// 2 (other Windows languages, Unicode platform), 1 (Mac Roman). Strings come
// out as valid UTF-8 (surrogate pairs joined, lone halves U+FFFD) with each
// run of control characters one space, trimmed.
FontNames ReadNamingTable(const uint8_t* table, size_t size);
// Family alone when the style is empty, "Regular" or "Book"; else family,
// space, style.
std::string DisplayName(const FontNames& names);

// All drawable faces of one file, as the scan lists them (family empty or
// starting with "." skipped). Reads the 12-byte header itself.
void ReadFontFileFaces(ByteSource& source, const std::string& path, std::vector<FontEntry>* list);

}  // namespace labels
