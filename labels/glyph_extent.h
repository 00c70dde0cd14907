// labels/ the coordinate extent of a glyph outline as stb_truetype builds it,
// and the range check for a composite component's transform.
//
// stb_truetype keeps outline vertices in 16-bit integers. A composite
// component's points are scaled, sheared and moved in float and converted
// back to 16 bits without a range check; outside that range the conversion is
// undefined. The guard keeps each glyph's extent (a box around every vertex
// and control point, including the origin that move and line vertices carry
// as control point) and refuses a component whose transformed box leaves it.
#pragma once
#include <cstdint>

namespace labels {

struct GlyphExtent {
  bool empty = true;  // no vertices: stb_truetype transforms nothing
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  void Add(int32_t x, int32_t y);
  void Merge(const GlyphExtent& other);
};

// A component's matrix in stb_truetype's order: x' = m (a x + c y + e),
// y' = n (b x + d y + f), with m = |(a, b)| and n = |(c, d)|.
struct ComponentTransform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The child's extent after the transform, or false when some point of it
// would leave the 16-bit range.
bool TransformExtent(const GlyphExtent& child, const ComponentTransform& t, GlyphExtent* out);

}  // namespace labels
