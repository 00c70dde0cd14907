#include "brand/assets/pixel_data_bounds.h"

#include <cstring>
#include <initializer_list>

namespace brand {
namespace {

// stb_image reads 0 past the end; so do these.
struct Bytes {
  const uint8_t* data;
  size_t size;
  uint32_t U8(size_t at) const { return at < size ? data[at] : 0; }
  uint32_t Le16(size_t at) const { return U8(at) | (U8(at + 1) << 8); }
  uint32_t Le32(size_t at) const { return Le16(at) | (Le16(at + 2) << 16); }
};

bool BmpFits(const Bytes& b, int64_t width, int64_t height) {
  const uint32_t header = b.Le32(14);
  if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124) return true;  // not stb's BMP
  const int64_t offset = static_cast<int32_t>(b.Le32(10));
  if (offset < 0) return true;  // stb_image refuses it
  const uint32_t bpp = b.Le16(header == 12 ? 24 : 28);
  int64_t rowBytes = 0;
  switch (bpp) {
    case 1: rowBytes = (width + 7) / 8; break;
    case 4: rowBytes = (width + 1) / 2; break;
    case 8: rowBytes = width; break;
    case 16: case 24: case 32: rowBytes = width * (bpp / 8); break;
    default: return true;  // stb_image refuses it
  }
  const int64_t stride = (rowBytes + 3) / 4 * 4;
  return offset + (height - 1) * stride + rowBytes <= static_cast<int64_t>(b.size);
}

// The same test stb_image makes before reading a file as TGA; false when it
// would not.
bool LooksLikeStbTga(const Bytes& b) {
  const uint32_t mapped = b.U8(1), type = b.U8(2), bpp = b.U8(16);
  auto oneOf = [](uint32_t v, std::initializer_list<uint32_t> set) {
    for (uint32_t s : set)
      if (v == s) return true;
    return false;
  };
  if (mapped > 1) return false;
  if (mapped == 1 && (!oneOf(type, {1, 9}) || !oneOf(b.U8(7), {8, 15, 16, 24, 32}) || !oneOf(bpp, {8, 16})))
    return false;
  if (mapped == 0 && !oneOf(type, {2, 3, 10, 11})) return false;
  return b.Le16(12) >= 1 && b.Le16(14) >= 1 && oneOf(bpp, {8, 15, 16, 24, 32});
}

bool TgaFits(const Bytes& b, int64_t pixels) {
  const bool mapped = b.U8(1) == 1, rle = b.U8(2) >= 8;
  // Each pixel or palette entry takes whole bytes: 15-bit values take two.
  const int64_t pixelBytes = (b.U8(16) + 7) / 8;
  int64_t start = 18 + b.U8(0);
  if (mapped) start += b.Le16(3) + int64_t{b.Le16(5)} * ((b.U8(7) + 7) / 8);
  const int64_t present = static_cast<int64_t>(b.size) - start;
  if (present <= 0) return false;
  if (!rle) return pixels * pixelBytes <= present;
  const int64_t packets = (present + pixelBytes) / (1 + pixelBytes);  // rounded up
  return pixels <= 128 * packets;
}

// Most pixels n LZW codes can produce: the k-th code after a clear stands
// for at most k pixels, and no chain is longer than the code table.
int64_t MostLzwPixels(int64_t codes) {
  constexpr int64_t kTable = 8192;
  if (codes <= kTable) return codes * (codes + 1) / 2;
  return kTable * (kTable + 1) / 2 + (codes - kTable) * kTable;
}

}  // namespace

bool PixelDataCanFit(const uint8_t* data, size_t size, int width, int height) {
  if (!data || width < 1 || height < 1) return true;
  const Bytes b{data, size};
  const int64_t w = width, h = height;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return BmpFits(b, w, h);
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return w * h <= MostLzwPixels(8 * static_cast<int64_t>(size));
  // PNG and JPEG start with bytes a TGA header cannot have (its second byte
  // is 0 or 1), so this test also tells TGA from them.
  if (LooksLikeStbTga(b)) return TgaFits(b, w * h);
  return true;
}

}  // namespace brand
