// The Face Card's size and place relative to its face: one definition for
// the CPU layout that slides overlapping cards apart and for the shader that
// draws them (CardGeometryGlsl emits the same numbers and formula as GLSL).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace visagrid {
namespace card {

// Card width as a multiple of the larger of face width and scaled height.
constexpr float kWidthPerFace = 2.15f;
// Share of the face box height that counts as face (the box includes brow and chin).
constexpr float kFaceHeightShare = 0.8f;
// The card centre sits this share of the card height above the face centre.
constexpr float kCentreLift = 0.11f;
// Card_Aspect is raised to this before dividing by it.
constexpr float kMinCardAspect = 0.2f;
// Cards are pushed apart until this much wider than touching: a small gap.
constexpr float kGapFactor = 1.06f;
constexpr int kRelaxPasses = 6;
// Share of the remaining distance an offset moves per frame.
constexpr float kEase = 0.25f;
// Faces fainter than this neither push nor get pushed.
constexpr float kMinAlpha = 0.05f;
// Aspect used when the viewport has no height.
constexpr float kFallbackAspect = 1.7778f;
// Card_Spacing at or below this turns the layout off.
constexpr float kMinSpacing = 0.001f;
// Remembered offsets beyond this many are dropped all at once.
constexpr size_t kMaxRemembered = 64;
// The eye line's roll is limited to this many radians before Card_Tilt.
constexpr float kMaxRoll = 0.6f;
// Cards are kept this many output pixels in from the frame's edges, room
// for the frame line that reaches outside the card.
constexpr float kEdgeMarginPixels = 3.0f;

// A card in P units (x scaled by the aspect, y unchanged).
struct CardRect {
  float cx = 0, cy = 0;  // centre
  float hw = 0, hh = 0;  // half width, half height
};

// The card of a face from its padded faceBox (x0, y0, x1, y1).
inline CardRect CardForFaceBox(const std::array<float, 4>& faceBox, float aspect, float boxPad,
                               float cardSize, float cardAspect) {
  const float x0 = faceBox[0], y0 = faceBox[1], x1 = faceBox[2], y1 = faceBox[3];
  const float faceW = (x1 - x0) * aspect / (1.0f + boxPad);
  const float faceH = (y1 - y0) / (1.0f + boxPad) * kFaceHeightShare;
  const float cw = (faceW > faceH ? faceW : faceH) * kWidthPerFace * cardSize;
  const float ch = cw / (cardAspect < kMinCardAspect ? kMinCardAspect : cardAspect);
  CardRect r;
  r.cx = (x0 + x1) * 0.5f * aspect;
  r.cy = (y0 + y1) * 0.5f + ch * kCentreLift;
  r.hw = cw * 0.5f;
  r.hh = ch * 0.5f;
  return r;
}

// The card's roll in radians from the eye pair (x0, y0, x1, y1) in picture
// coordinates: the eye line made to point right, limited, times Card_Tilt.
inline float CardRoll(const std::array<float, 4>& eyes, float aspect, float cardTilt) {
  float ex = (eyes[2] - eyes[0]) * aspect, ey = eyes[3] - eyes[1];
  if (ex < 0.0f) {
    ex = -ex;
    ey = -ey;
  }
  return std::clamp(std::atan2(ey, std::max(ex, 1e-4f)), -kMaxRoll, kMaxRoll) * cardTilt;
}

// Half width and half height of the upright box around the rolled card.
inline std::array<float, 2> RolledHalfExtent(const CardRect& card, float roll) {
  const float c = std::fabs(std::cos(roll)), s = std::fabs(std::sin(roll));
  return {card.hw * c + card.hh * s, card.hw * s + card.hh * c};
}

// A card centre on one axis moved the least so that the card (half size
// `half`) lies within [margin, limit - margin]; a card that does not fit is
// centred on the frame.
inline float KeepInside(float centre, float half, float limit, float margin) {
  const float low = half + margin, high = limit - half - margin;
  if (low > high) return limit * 0.5f;
  return std::clamp(centre, low, high);
}

}  // namespace card

// GLSL text: the constants above and
//   vec4 cardRect(vec4 faceBox, float aspect, float boxPad, float cardSize, float cardAspect)
// returning (cx, cy, hw, hh) exactly as CardForFaceBox computes it, and
//   float cardRoll(vec4 eyes, float aspect, float cardTilt)
// as CardRoll does.
std::string CardGeometryGlsl();

}  // namespace visagrid
