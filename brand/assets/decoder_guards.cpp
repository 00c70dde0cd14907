#include "brand/assets/decoder_guards.h"

#include <cstring>

namespace brand {
namespace {

// The decoder's byte reader gives 0 past the end.
uint8_t ByteAt(const uint8_t* data, size_t size, size_t at) { return at < size ? data[at] : 0; }

// Reads a DHT segment starting at the length field, as the decoder does:
// tables follow one another while the remaining length is positive.
bool SegmentFits(const uint8_t* data, size_t size, size_t at) {
  long remaining = static_cast<long>((ByteAt(data, size, at) << 8) | ByteAt(data, size, at + 1)) - 2;
  at += 2;
  while (remaining > 0 && at < size) {
    const uint8_t q = ByteAt(data, size, at++);
    if ((q >> 4) > 1 || (q & 15) > 3) return true;  // the decoder stops at this header
    long symbols = 0;
    for (int i = 0; i < 16; ++i) symbols += ByteAt(data, size, at++);
    if (symbols > 256) return false;
    at += static_cast<size_t>(symbols);
    remaining -= 17 + symbols;
  }
  return true;
}

}  // namespace

bool JpegHuffmanTablesFit(const uint8_t* data, size_t size) {
  if (size < 2 || data[0] != 0xFF) return true;  // the JPEG reader needs a marker first
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xC4 && !SegmentFits(data, size, i + 2)) return false;
  }
  return true;
}

bool PngFirstImageDataChunkHasBytes(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;
  // Each chunk: length, type, the length's bytes, CRC.
  for (size_t at = 8; at + 8 <= size;) {
    const uint64_t length = (uint64_t{data[at]} << 24) | (uint64_t{data[at + 1]} << 16) |
                            (uint64_t{data[at + 2]} << 8) | data[at + 3];
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) return length != 0;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    if (length > size - at) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return true;
}

}  // namespace brand
