/*
 * Packs the held logo's state and the optional parameters into two four-float vectors, with a
 * default for each absent parameter.
 */
#include "brand/assets/brand_uniforms.h"

#include <algorithm>
#include <cmath>

namespace brand {

int LogoPlacement(std::optional<float> place) {
  const float value = place.value_or(0.0f);
  // A NaN would pass through clamp and make the cast undefined; infinities also give 0 here.
  if (!std::isfinite(value)) return 0;
  const float nearest = std::round(value);
  return static_cast<int>(std::clamp(nearest, 0.0f, static_cast<float>(kLogoPlaceCount - 1)));
}

LogoUniforms ComputeLogoUniforms(bool loaded, float aspect, int32_t textureHeight, const LogoParameters& params) {
  LogoUniforms u;
  u.info = {loaded ? 1.0f : 0.0f, aspect, static_cast<float>(LogoPlacement(params.place)),
            params.opacity.value_or(1.0f)};
  u.pos = {params.x.value_or(0.0f), params.y.value_or(0.0f), params.size.value_or(1.0f),
           static_cast<float>(textureHeight)};
  return u;
}

}  // namespace brand
