// Glyph extents and the composite transform check. See glyph_extent.h.
#include "labels/glyph_extent.h"

#include <algorithm>
#include <cmath>

namespace labels {

void GlyphExtent::Add(int32_t x, int32_t y) {
  if (empty) {
    x0 = x1 = x;
    y0 = y1 = y;
    empty = false;
    return;
  }
  x0 = std::min(x0, x);
  x1 = std::max(x1, x);
  y0 = std::min(y0, y);
  y1 = std::max(y1, y);
}

void GlyphExtent::Merge(const GlyphExtent& other) {
  if (other.empty) return;
  Add(other.x0, other.y0);
  Add(other.x1, other.y1);
}

namespace {

// Range of scale * (u x + v y + offset) over the box; affine, so the
// extremes lie at its corners. Computed in double: stb_truetype's float
// result differs by far less than the one-unit margin kept below.
bool TransformedRange(const GlyphExtent& box, double scale, double u, double v, double offset,
                      int32_t* low, int32_t* high) {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (int32_t x : {box.x0, box.x1}) {
    for (int32_t y : {box.y0, box.y1}) {
      double value = scale * (u * x + v * y + offset);
      lo = std::min(lo, value);
      hi = std::max(hi, value);
    }
  }
  // NaN fails both comparisons and is refused with the out-of-range values.
  if (!(lo >= -32767.0 && hi <= 32766.0)) return false;
  // The conversion truncates; one unit more either way covers float rounding.
  *low = static_cast<int32_t>(std::floor(lo)) - 1;
  *high = static_cast<int32_t>(std::ceil(hi)) + 1;
  return true;
}

}  // namespace

bool TransformExtent(const GlyphExtent& child, const ComponentTransform& t, GlyphExtent* out) {
  *out = GlyphExtent{};
  if (child.empty) return true;
  const double m = std::sqrt(double(t.a) * t.a + double(t.b) * t.b);
  const double n = std::sqrt(double(t.c) * t.c + double(t.d) * t.d);
  int32_t xLow, xHigh, yLow, yHigh;
  if (!TransformedRange(child, m, t.a, t.c, t.e, &xLow, &xHigh)) return false;
  if (!TransformedRange(child, n, t.b, t.d, t.f, &yLow, &yHigh)) return false;
  out->Add(xLow, yLow);
  out->Add(xHigh, yHigh);
  return true;
}

}  // namespace labels
