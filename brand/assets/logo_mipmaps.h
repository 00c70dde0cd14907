// The logo texture's smaller levels, computed on the CPU (on the logo
// worker) so that the render thread only copies them: each level is the one
// above it sampled bilinearly at the centre of every texel of the half-size
// (rounded down, at least 1) level, clamped at the edges, the way a GL
// driver's mipmap blit does.
#pragma once
#include <cstdint>
#include <vector>

namespace brand {

struct LogoLevel {
  int width = 1, height = 1;
  std::vector<uint8_t> texels;  // RGBA8, tight rows
};

// Levels 1 .. down to 1 x 1 below a width x height RGBA8 picture.
std::vector<LogoLevel> LogoMipLevels(const uint8_t* rgba, int width, int height);

}  // namespace brand
