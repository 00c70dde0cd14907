/*
 * Builds the tests' premultiplied float pictures from a function, a fill or a photo file, and
 * compares or converts them. Painted does the filling for both Solid and LoadPhoto, and Level is
 * the one rounding to 8 bits behind Straight8 and Bytes.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

#include "tools/visagrid/picture_io.h"

namespace testsupport {

Picture Painted(int width, int height, const std::function<Rgba(int, int)>& pixel) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.At(x, y) = pixel(x, y);
  return p;
}

Picture Solid(int width, int height, float r, float g, float b, float a) {
  const Rgba c{r * a, g * a, b * a, a};
  return Painted(width, height, [c](int, int) { return c; });
}

Picture LoadPhoto(const std::string& path) {
  visagrid::Picture file;
  std::string error;
  if (!visagrid::LoadPicture(path, &file, &error)) return Picture{};
  return Painted(file.width, file.height, [&file](int x, int y) {
    // Files hold the top row first.
    const uint8_t* s = &file.rgba[(static_cast<size_t>(file.height - 1 - y) * file.width + x) * 4];
    const float a = s[3] / 255.0f;
    return Rgba{s[0] / 255.0f * a, s[1] / 255.0f * a, s[2] / 255.0f * a, a};
  });
}

const Picture& Astronaut() {
  // The file is read on the first call only; a failed read is kept too, as an empty picture.
  static const Picture photo = LoadPhoto(std::string(OV_TEST_DATA) + "/astronaut.png");
  return photo;
}

float MaxDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return INFINITY;
  float largest = 0.0f;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::fabs(a.pixels[i][c] - b.pixels[i][c]));
  return largest;
}

namespace {

// Clamping comes first, so out of range values end at 0 or 255; 0.5 gives 127.5 and rounds to 128.
int Level(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::array<int, 4> Straight8(const Rgba& p) {
  const int a = Level(p.a);
  std::array<int, 4> s = {0, 0, 0, a};
  // Without alpha there is no colour to recover, and the division below would be by zero.
  if (a == 0) return s;
  // Adding a / 2 rounds the integer division. Red 0.25 at alpha 0.5 has levels 64 and 128: (64 *
  // 255 + 64) / 128 = 128. The limit of 255 catches colours brighter than their alpha.
  for (int c = 0; c < 3; ++c) s[static_cast<size_t>(c)] = std::min(255, (Level(p[c]) * 255 + a / 2) / a);
  return s;
}

std::vector<uint8_t> Bytes(const Picture& picture) {
  std::vector<uint8_t> bytes;
  bytes.reserve(picture.pixels.size() * 4);
  for (const Rgba& p : picture.pixels)
    for (int c = 0; c < 4; ++c) bytes.push_back(static_cast<uint8_t>(Level(p[c])));
  return bytes;
}

}  // namespace testsupport
