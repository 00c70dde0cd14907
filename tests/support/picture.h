// The one picture type of the tests: premultiplied RGBA floats, row 0 at the
// bottom (GL order), whether it came from a photo, a fill, a framebuffer or a
// texture. Tests that hold a result against 8-bit files read it as the
// straight 8-bit colour a PNG would hold.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  // Channel c (0 red .. 3 alpha), for loops over channels.
  float operator[](int c) const { return c == 0 ? r : c == 1 ? g : c == 2 ? b : a; }
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// pixel(x, y) gives each pixel's premultiplied colour.
Picture Painted(int width, int height, const std::function<Rgba(int, int)>& pixel);
// One straight colour everywhere, premultiplied.
Picture Solid(int width, int height, float r, float g, float b, float a);
// A photo file, bottom row first; empty when it cannot be read.
Picture LoadPhoto(const std::string& path);
// The test data's astronaut.png (opaque); empty when missing.
const Picture& Astronaut();

// Largest difference of any channel; infinity when the sizes differ.
float MaxDifference(const Picture& a, const Picture& b);
// The straight 8-bit colour a PNG would hold for a premultiplied pixel.
std::array<int, 4> Straight8(const Rgba& premultiplied);
// The pixels as 8-bit premultiplied RGBA, each channel rounded.
std::vector<uint8_t> Bytes(const Picture& picture);

}  // namespace testsupport
