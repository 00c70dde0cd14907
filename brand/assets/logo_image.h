// The logo picture on the CPU: decoding a file's bytes with stb_image into
// 8-bit RGBA, refusing pictures too large to hold before any pixel memory is
// taken, the whole-number shrink to at most 2048 texels per side and the
// premultiplied average. Everything here is pure and safe on any bytes, so
// it is also what the fuzz target drives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brand/assets/logo_mipmaps.h"

namespace brand {

inline constexpr int kMaxLogoTexels = 2048;        // per side of the uploaded texture
inline constexpr int kMaxLogoSide = 32768;         // per side of a decodable picture
inline constexpr int64_t kMaxLogoPixels = 25000000;  // W x H of a decodable picture
inline constexpr size_t kLogoDecodeMemory = size_t(640) << 20;  // decoder's bytes held at once

enum class LogoStatus {
  Loaded,
  NoFile,        // no path, or the signature says the file does not exist
  Unreadable,    // cannot be opened or read, empty, or over kMaxLogoFileBytes
  Unrecognised,  // not a PNG, JPEG, BMP, TGA or GIF header stb_image accepts
  TooLarge,      // the header claims more than kMaxLogoSide / kMaxLogoPixels
  Truncated,     // the file is too short for the picture its header claims
  DecodeFailed,  // the header was fine, the data was not (corrupt, or unsafe for stb_image)
};

// Why a logo is not shown, for the host log: "" for Loaded and NoFile.
const char* LogoStatusText(LogoStatus status);

struct LogoImage {
  LogoStatus status = LogoStatus::NoFile;
  bool loaded = false;  // a real picture; otherwise one transparent texel
  int width = 1;        // texture size after the shrink
  int height = 1;
  float aspect = 1.0f;  // source width / height, before the shrink
  std::vector<uint8_t> texels = std::vector<uint8_t>(4, 0);  // premultiplied RGBA, first row = top
  std::vector<LogoLevel> levels;  // the smaller texture levels, when already made (LoadLogoImage)
};

// The smallest k >= 1 with trunc(w / k) <= 2048 and trunc(h / k) <= 2048.
int LogoShrinkFactor(int width, int height);

// Averages k x k blocks of straight-alpha RGBA into premultiplied RGBA of
// max(1, trunc(w / k)) x max(1, trunc(h / k)) texels. Each channel is
// trunc(sum / k^2 + 0.5), at most 255, where colour terms are c * a / 255.
// Blocks that reach past a picture thinner than k repeat its last row or
// column, so no byte outside the picture is read.
std::vector<uint8_t> ShrinkPremultiply(const uint8_t* rgba, int width, int height, int k, int* outWidth,
                                       int* outHeight);

// Decodes the bytes of a logo file; on any failure returns the transparent
// fallback with the status saying why. maxDecodeMemory bounds the bytes the
// decoder holds at once.
LogoImage DecodeLogo(const uint8_t* data, size_t size, size_t maxDecodeMemory = kLogoDecodeMemory);

// Reads and decodes the file at path, and makes the smaller texture levels;
// signature 0 means there is no file.
LogoImage LoadLogoImage(const std::string& utf8Path, int64_t signature);

}  // namespace brand
