/*
 * Turns a logo file's bytes into premultiplied texels small enough to upload, or into a one-texel
 * transparent fallback carrying the reason. LoadLogoImage reads the file and passes its bytes to
 * DecodeLogo, which runs header and data checks before the full decode and then hands the pixels
 * to ShrinkPremultiply. The order of those checks matters: some protect the stb_image call that
 * follows them, and the first to fail decides the status. Nothing is kept between calls, and the
 * decoder's pixel buffer is freed before DecodeLogo returns.
 */
#include "brand/assets/logo_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "brand/assets/decode_budget.h"
#include "brand/assets/decoder_guards.h"
#include "brand/assets/jpeg_scan_check.h"
#include "brand/assets/logo_file.h"
#include "brand/assets/pixel_data_bounds.h"
#include "brand/assets/stb_logo.h"

namespace brand {
namespace {

LogoImage Fallback(LogoStatus why) {
  LogoImage image;
  image.status = why;
  return image;
}

// The sides are tested before the product, so w * h cannot overflow even for 32-bit header values.
// At 32768 wide, 762 rows pass (24,969,216 pixels) and 763 do not (25,001,984).
bool WithinLimits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxLogoSide && h <= kMaxLogoSide && w * h <= kMaxLogoPixels;
}

// stb_image refuses some huge PNG headers itself but then reports them as an
// unknown type; reading the PNG header here keeps the reason.
bool PngClaimsTooMuch(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach the end of the height field, so the size test must come first to keep the later
  // reads in bounds.
  if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](size_t at) {
    return (int64_t{data[at]} << 24) | (int64_t{data[at + 1]} << 16) | (int64_t{data[at + 2]} << 8) | data[at + 3];
  };
  return !WithinLimits(be32(16), be32(20));
}

}  // namespace

const char* LogoStatusText(LogoStatus status) {
  switch (status) {
    case LogoStatus::Loaded:
    case LogoStatus::NoFile: return "";
    case LogoStatus::Unreadable: return "the file cannot be read, is empty or is over 64 MB";
    case LogoStatus::Unrecognised: return "not a PNG, JPEG, BMP, TGA or GIF picture";
    case LogoStatus::TooLarge: return "the picture is over 32768 pixels a side or 25 million pixels";
    case LogoStatus::Truncated: return "the file is too short for the picture its header claims";
    case LogoStatus::DecodeFailed: return "the picture data is corrupt";
  }
  return "";
}

// For a longest side of 2048 this gives 1, for 2049 to 4097 it gives 2, and for 4098 it gives 3.
int LogoShrinkFactor(int width, int height) {
  const int longest = std::max(std::max(width, height), 1);
  // trunc(n / k) <= 2048  <=>  n < 2049 k
  return longest / (kMaxLogoTexels + 1) + 1;
}

std::vector<uint8_t> ShrinkPremultiply(const uint8_t* rgba, int width, int height, int k, int* outWidth,
                                       int* outHeight) {
  k = std::max(k, 1);
  // Division drops leftover columns and rows: 2049 wide with k = 2 gives 1024 texels, and the last
  // column is not sampled.
  const int w = std::max(1, width / k);
  const int h = std::max(1, height / k);
  *outWidth = w;
  *outHeight = h;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const float area = static_cast<float>(k) * static_cast<float>(k);
  auto channel = [area](float sum) -> uint8_t {
    const float v = sum / area + 0.5f;
    return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Weighting colour by alpha keeps hidden colour in transparent pixels from bleeding into
      // edges. One opaque red pixel among three clear ones at k = 2 sums to 255 in red and alpha,
      // and 63.75 + 0.5 truncates to 64 in both.
      float sa = 0, sr = 0, sg = 0, sb = 0;
      for (int dy = 0; dy < k; ++dy) {
        const int sy = std::min(y * k + dy, height - 1);
        const uint8_t* row = rgba + static_cast<size_t>(sy) * width * 4;
        for (int dx = 0; dx < k; ++dx) {
          const uint8_t* p = row + static_cast<size_t>(std::min(x * k + dx, width - 1)) * 4;
          const float a = p[3];
          sa += a;
          sr += p[0] * a / 255.0f;
          sg += p[1] * a / 255.0f;
          sb += p[2] * a / 255.0f;
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(y) * w + x) * 4;
      o[0] = channel(sr);
      o[1] = channel(sg);
      o[2] = channel(sb);
      o[3] = channel(sa);
    }
  }
  return out;
}

LogoImage DecodeLogo(const uint8_t* data, size_t size, size_t maxDecodeMemory) {
  if (!data || size == 0 || size > static_cast<size_t>(kMaxLogoFileBytes)) return Fallback(LogoStatus::Unreadable);
  // The size limit above makes this narrowing to int lossless.
  const int length = static_cast<int>(size);
  ScopedDecodeBudget budget(maxDecodeMemory);
  int w = 0, h = 0;
  // The header alone says how big the picture claims to be; refuse before
  // any pixel memory is taken.
  if (PngClaimsTooMuch(data, size)) return Fallback(LogoStatus::TooLarge);
  // Even reading the header of such a JPEG corrupts memory in stb_image 2.27.
  if (!JpegHuffmanTablesFit(data, size)) return Fallback(LogoStatus::DecodeFailed);
  // stb_image 2.27 would copy an empty first IDAT chunk to a null buffer.
  if (!PngFirstImageDataChunkHasBytes(data, size)) return Fallback(LogoStatus::DecodeFailed);
  if (!StbInfo(data, length, &w, &h)) return Fallback(LogoStatus::Unrecognised);
  if (!WithinLimits(w, h)) return Fallback(LogoStatus::TooLarge);
  // Bytes that cannot hold the picture would be decoded from zeros read past
  // the end, slowly, into a box or uninitialised memory.
  if (!PixelDataCanFit(data, size, w, h)) return Fallback(LogoStatus::Truncated);
  switch (CheckJpegScans(data, size)) {
    case JpegScans::Sound: break;
    case JpegScans::Cut: return Fallback(LogoStatus::Truncated);
    case JpegScans::Unsafe: return Fallback(LogoStatus::DecodeFailed);
  }
  int dw = 0, dh = 0;
  uint8_t* pixels = StbLoadRgba(data, length, &dw, &dh);
  if (!pixels) return Fallback(LogoStatus::DecodeFailed);
  // The shrink indexes the buffer by w and h, so a decode of another size could send it out of
  // bounds.
  if (dw != w || dh != h) {
    StbFree(pixels);
    return Fallback(LogoStatus::DecodeFailed);
  }
  LogoImage image;
  image.status = LogoStatus::Loaded;
  image.loaded = true;
  // Taken from the source size because the shrink rounds down: 4097 x 3 becomes 2048 x 1, far from
  // the true ratio of about 1366.
  image.aspect = static_cast<float>(w) / static_cast<float>(h);
  image.texels = ShrinkPremultiply(pixels, w, h, LogoShrinkFactor(w, h), &image.width, &image.height);
  StbFree(pixels);
  return image;
}

LogoImage LoadLogoImage(const std::string& utf8Path, int64_t signature) {
  if (signature == 0 || utf8Path.empty()) return Fallback(LogoStatus::NoFile);
  std::vector<uint8_t> bytes;
  if (!ReadLogoFile(utf8Path, &bytes)) return Fallback(LogoStatus::Unreadable);
  LogoImage image = DecodeLogo(bytes.data(), bytes.size());
  // A failed decode also passes through here, with its single transparent texel.
  image.levels = LogoMipLevels(image.texels.data(), image.width, image.height);
  return image;
}

}  // namespace brand
