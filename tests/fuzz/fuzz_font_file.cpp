// libFuzzer target: the scan's reading of one font file from memory — the
// collection header reader, each face's 12-byte header and table directory,
// the naming-table read and the naming-table reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "labels/font_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  labels::MemorySource source(data, size);
  std::vector<labels::FontEntry> list;
  labels::ReadFontFileFaces(source, "fuzz.ttf", &list);
  if (list.size() > labels::kMaxCollectionFaces) __builtin_trap();
  if (size >= 12) {
    std::vector<uint32_t> offsets = labels::ReadFaceOffsets(source, data);
    if (offsets.size() > labels::kMaxCollectionFaces) __builtin_trap();
  }
  return 0;
}
