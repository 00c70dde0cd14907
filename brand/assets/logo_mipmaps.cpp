/*
 * Builds a picture's mip chain by repeated halving. LogoMipLevels feeds each result of HalfLevel
 * back in as the next source, and HalfLevel blends four source texels per output texel through
 * Lerp. The input picture is not in the result, so entry 0 is GL level 1.
 */
#include "brand/assets/logo_mipmaps.h"

#include <algorithm>
#include <cmath>

namespace brand {
namespace {

// Weight runs from 0 to 256, where 256 gives exactly b. Adding 128 rounds to nearest: 10 and 20 at
// weight 128 give 10 + (1408 >> 8) = 15.
int Lerp(int a, int b, int weight) { return a + (((b - a) * weight + 128) >> 8); }

LogoLevel HalfLevel(const uint8_t* src, int sw, int sh) {
  LogoLevel level;
  level.width = std::max(1, sw / 2);
  level.height = std::max(1, sh / 2);
  level.texels.resize(static_cast<size_t>(level.width) * level.height * 4);
  // Not always 2: 5 texels become 2 at a step of 2.5, sampled at 0.75 and 3.25 (weights 192 and
  // 64).
  const float sx = static_cast<float>(sw) / static_cast<float>(level.width);
  const float sy = static_cast<float>(sh) / static_cast<float>(level.height);
  for (int y = 0; y < level.height; ++y) {
    const float v = std::max(0.f, (static_cast<float>(y) + 0.5f) * sy - 0.5f);
    const int y0 = std::min(static_cast<int>(v), sh - 1), y1 = std::min(y0 + 1, sh - 1);
    const float fy = v - static_cast<float>(y0);
    for (int x = 0; x < level.width; ++x) {
      const float u = std::max(0.f, (static_cast<float>(x) + 0.5f) * sx - 0.5f);
      const int x0 = std::min(static_cast<int>(u), sw - 1), x1 = std::min(x0 + 1, sw - 1);
      const float fx = u - static_cast<float>(x0);
      const uint8_t* a = src + (static_cast<size_t>(y0) * sw + x0) * 4;
      const uint8_t* b = src + (static_cast<size_t>(y0) * sw + x1) * 4;
      const uint8_t* c = src + (static_cast<size_t>(y1) * sw + x0) * 4;
      const uint8_t* d = src + (static_cast<size_t>(y1) * sw + x1) * 4;
      uint8_t* out = level.texels.data() + (static_cast<size_t>(y) * level.width + x) * 4;
      const int wx = static_cast<int>(std::lround(fx * 256.f)), wy = static_cast<int>(std::lround(fy * 256.f));
      for (int k = 0; k < 4; ++k) {
        const int top = Lerp(a[k], b[k], wx), bottom = Lerp(c[k], d[k], wx);
        out[k] = static_cast<uint8_t>(std::clamp(Lerp(top, bottom, wy), 0, 255));
      }
    }
  }
  return level;
}

}  // namespace

std::vector<LogoLevel> LogoMipLevels(const uint8_t* rgba, int width, int height) {
  std::vector<LogoLevel> levels;
  const uint8_t* src = rgba;
  int w = width, h = height;
  // Each side stops at 1 separately: 8 x 2 gives 4 x 1, 2 x 1, 1 x 1.
  while (w > 1 || h > 1) {
    levels.push_back(HalfLevel(src, w, h));
    src = levels.back().texels.data();
    w = levels.back().width;
    h = levels.back().height;
  }
  return levels;
}

}  // namespace brand
