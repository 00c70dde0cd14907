// Turning float parameter values into integers the way every consumer does:
// nearest integer with halves away from zero, then clamped. NaN reads as the
// lower bound so that a garbled host value still picks a defined element.
#pragma once
#include <cmath>

namespace visagrid {

inline long NearestInt(double value) {
  if (std::isnan(value)) return 0;
  if (value > 2.0e9) return 2000000000L;
  if (value < -2.0e9) return -2000000000L;
  return std::lround(value);
}

// Index of an option parameter with `count` elements (0 when count < 1).
inline int OptionIndex(double value, int count) {
  if (count < 1) return 0;
  long index = NearestInt(value);
  if (index < 0) return 0;
  if (index > count - 1) return count - 1;
  return static_cast<int>(index);
}

}  // namespace visagrid
