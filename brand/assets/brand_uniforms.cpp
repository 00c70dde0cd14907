/*
 * Packs the logo state and parameters into two four-float uniforms, then works out logo boxes from
 * those same packed values. ScreenLogoBox handles the corner and centre placements and
 * BesideLogoBox the one next to a text line, so at most one of them returns a box for given
 * uniforms.
 */
#include "brand/assets/brand_uniforms.h"

#include <algorithm>
#include <cmath>

namespace brand {
namespace {
constexpr float kScreenLogoHeight = 0.16f;
constexpr float kScreenMargin = 0.045f;
constexpr float kMaxWidthShare = 0.92f;
constexpr float kBesideScale = 1.25f;
constexpr float kBesideGap = 0.35f;

bool Drawn(const LogoUniforms& u) { return u.info[0] >= 0.5f; }
int Placement(const LogoUniforms& u) { return static_cast<int>(u.info[2] + 0.5f); }
float Aspect(const LogoUniforms& u) { return std::max(u.info[1], 0.05f); }
}  // namespace

int LogoPlacement(std::optional<float> place) {
  const float value = place.value_or(0.0f);
  // NaN would pass through the clamp, and converting it to int is undefined.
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

std::optional<LogoBox> ScreenLogoBox(const LogoUniforms& u, float outputAspect) {
  const int place = Placement(u);
  if (!Drawn(u) || place < 2) return std::nullopt;
  const float a = outputAspect;
  LogoBox box;
  box.h = kScreenLogoHeight * u.pos[2];
  box.w = box.h * Aspect(u);
  if (box.w > kMaxWidthShare * a) {
    // The height is scaled first because it needs the old width. On a square output, a 1.6 by 0.16
    // box becomes 0.92 by 0.092.
    box.h *= kMaxWidthShare * a / box.w;
    box.w = kMaxWidthShare * a;
  }
  const float m = kScreenMargin;
  switch (place) {
    case 2: box.x = m, box.y = 1 - m - box.h; break;
    case 3: box.x = a - m - box.w, box.y = 1 - m - box.h; break;
    case 4: box.x = m, box.y = m; break;
    case 5: box.x = a - m - box.w, box.y = m; break;
    default: box.x = (a - box.w) / 2, box.y = (1 - box.h) / 2; break;
  }
  // Offsets come after the width limit and are not clamped, so they can push the box off the
  // output.
  box.x += u.pos[0] * a;
  box.y += u.pos[1];
  return box;
}

std::optional<LogoBox> BesideLogoBox(const LogoUniforms& u, float textX, float textY, float h) {
  if (!Drawn(u) || Placement(u) != 1) return std::nullopt;
  LogoBox box;
  box.h = h * kBesideScale * u.pos[2];
  box.w = box.h * Aspect(u);
  // For h = 0.1, aspect 2 and size 1, the box is 0.25 wide and the gap 0.285.
  const float gap = box.w + kBesideGap * h;
  box.x = textX - gap + u.pos[0] * 3 * h;
  box.y = textY + (h - box.h) / 2 + u.pos[1] * 3 * h;
  return box;
}

}  // namespace brand
