// The logo uniforms the branding layer uploads every frame, computed from the
// held logo and the five logo parameters, plus CPU mirrors of where the brand
// kit draws the logo (for tests that look for it in a rendered frame).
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

// A logo box in the kit's aspect space: x 0..A (A = width / height), y 0..1 up.
struct LogoBox {
  float x = 0, y = 0;  // lower-left corner
  float w = 0, h = 0;
};

// Where brandScreen draws the logo on an output of the given aspect, or
// nullopt when it draws nothing (no logo, "Off" or "With Text").
std::optional<LogoBox> ScreenLogoBox(const LogoUniforms& u, float outputAspect);

// Where brandLogoBeside draws the logo for a text line of height h whose
// lower-left corner is (textX, textY), or nullopt unless "With Text".
std::optional<LogoBox> BesideLogoBox(const LogoUniforms& u, float textX, float textY, float h);

}  // namespace brand
