// The logo uniforms the branding layer uploads every frame, computed from the
// held logo and the five logo parameters. Where the logo lands is the
// shader's business alone.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace brand {

// Logo_Place elements.
enum class LogoPlace { Off = 0, WithText = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
inline constexpr int kLogoPlaceCount = 7;

// Parameter values as read by name; nullopt when the effect has no such parameter.
struct LogoParameters {
  std::optional<float> place;    // Logo_Place option index, default 0
  std::optional<float> size;     // Logo_Size, default 1
  std::optional<float> x;        // Logo_X, default 0
  std::optional<float> y;        // Logo_Y, default 0
  std::optional<float> opacity;  // Logo_Opacity, default 1
};

struct LogoUniforms {
  // brandLogoInfo: (loaded 1/0, aspect, placement index, opacity)
  std::array<float, 4> info = {0.0f, 1.0f, 0.0f, 1.0f};
  // brandLogoPos: (Logo_X, Logo_Y, Logo_Size, texture height in texels)
  std::array<float, 4> pos = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The placement is the option index to the nearest integer (halves away from
// zero), clamped to the seven elements.
int LogoPlacement(std::optional<float> place);

LogoUniforms ComputeLogoUniforms(bool loaded, float aspect, int32_t textureHeight, const LogoParameters& params);

}  // namespace brand
