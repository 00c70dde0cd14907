/*
 * Turns viewport sizes, an option index and host times into target sizes, a scale and a time step,
 * keeping nothing between calls.
 */
#include "framework/pipeline_math.h"

#include <algorithm>
#include <cmath>

namespace fx {

int Nearest(double x) { return static_cast<int>(std::round(x)); }

Size FieldGrid(int viewportWidth, int viewportHeight) {
  const double w = std::max(1, viewportWidth), h = std::max(1, viewportHeight);
  // A 1080 x 1920 viewport gives 270 x 480.
  if (h > w) return {std::max(16, Nearest(w * kFieldLongSide / h)), kFieldLongSide};
  return {kFieldLongSide, std::max(16, Nearest(h * kFieldLongSide / w))};
}

double RenderScale(int optionIndex, int width, int height) {
  switch (optionIndex) {
    case 1: return 1.0;
    case 2: return 0.75;
    case 3: return 0.5;
    default: break;
  }
  const double pixels = static_cast<double>(width) * height;
  if (pixels > 1.0) {
    // The scale applies to both sides, hence the square root: 7680 x 4320 gives 0.5, while 4096 x
    // 2160 gives about 0.97 and stays at 1.0.
    const double c = std::sqrt(8294400.0 / pixels);
    if (c < 0.92) return c;
  }
  return 1.0;
}

Size ScaledSize(int width, int height, double scale) {
  return {std::max(16, Nearest(width * scale)), std::max(16, Nearest(height * scale))};
}

Size PreTargetSize(Size fixed, Size scaled) {
  if (fixed.width > 0) return {fixed.width, std::max(1, fixed.height)};
  double scale = 0.5;
  double rows = scaled.height * scale;
  // 1920 x 1080 would halve to 540 rows, so it becomes 1280 x 720.
  if (scaled.height > 720 && rows < 720) {
    rows = 720;
    scale = 720.0 / scaled.height;
  } else if (scaled.height <= 720) {
    rows = scaled.height;
    scale = 1.0;
  }
  Size size{std::max(8, Nearest(scaled.width * scale)), std::max(8, Nearest(rows))};
  const double limit = std::max(4096.0, 1036800.0);
  const double pixels = static_cast<double>(size.width) * size.height;
  if (pixels > limit) {
    // 3840 x 2160 halves to 1920 x 1080, shrinks by about 1.414 and ends at 1357 x 763; rounding
    // down here keeps the product within the limit.
    const double shrink = std::sqrt(pixels / limit);
    size.width = std::max(8, static_cast<int>(size.width / shrink));
    size.height = std::max(8, static_cast<int>(size.height / shrink));
  }
  return size;
}

double TimeStep(double previousHostTime, double hostTime) {
  // The negated comparison also catches a NaN time.
  if (previousHostTime < 0.0 || !(hostTime > previousHostTime)) return 1.0 / 60.0;
  return std::clamp(hostTime - previousHostTime, 1.0 / 240.0, 1.0 / 15.0);
}

}  // namespace fx
