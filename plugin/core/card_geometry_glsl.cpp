/*
 * Builds the shader's copy of the card geometry as text. The constants are printed from
 * card_geometry.h and follow it by themselves, but the two function bodies are written out by
 * hand, so a change to CardForFaceBox or CardRoll must be made here too.
 */
#include <cstdio>

#include "plugin/core/card_geometry.h"

namespace visagrid {

namespace {
// A float literal GLSL accepts as float (always with a point, no suffix),
// precise enough to round-trip to the same single-precision value.
std::string Literal(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string s = text;
  // Whole numbers print without a point, so 2 becomes 2.0; 2.15f prints as 2.1500001 and 1e-05
  // already reads as a float, so both stay.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string Constant(const char* name, float value) {
  return std::string("const float ") + name + " = " + Literal(value) + ";\n";
}
}  // namespace

std::string CardGeometryGlsl() {
  std::string glsl;
  glsl += Constant("CARD_WIDTH_PER_FACE", card::kWidthPerFace);
  glsl += Constant("CARD_FACE_HEIGHT_SHARE", card::kFaceHeightShare);
  glsl += Constant("CARD_CENTRE_LIFT", card::kCentreLift);
  glsl += Constant("CARD_MIN_ASPECT", card::kMinCardAspect);
  glsl += Constant("CARD_MAX_ROLL", card::kMaxRoll);
  // Follows the constants because GLSL needs them declared before use. Negating the whole vector
  // flips a left-pointing eye line: (-0.2, 0.02) becomes (0.2, -0.02), a roll near -0.1.
  glsl +=
      "vec4 cardRect(vec4 faceBox, float aspect, float boxPad, float cardSize, float cardAspect) {\n"
      "  float faceW = (faceBox.z - faceBox.x) * aspect / (1.0 + boxPad);\n"
      "  float faceH = (faceBox.w - faceBox.y) / (1.0 + boxPad) * CARD_FACE_HEIGHT_SHARE;\n"
      "  float cw = max(faceW, faceH) * CARD_WIDTH_PER_FACE * cardSize;\n"
      "  float ch = cw / max(cardAspect, CARD_MIN_ASPECT);\n"
      "  return vec4((faceBox.x + faceBox.z) * 0.5 * aspect,\n"
      "              (faceBox.y + faceBox.w) * 0.5 + ch * CARD_CENTRE_LIFT, cw * 0.5, ch * 0.5);\n"
      "}\n"
      "float cardRoll(vec4 eyes, float aspect, float cardTilt) {\n"
      "  vec2 ev = vec2((eyes.z - eyes.x) * aspect, eyes.w - eyes.y);\n"
      "  if (ev.x < 0.0) ev = -ev;\n"
      "  return clamp(atan(ev.y, max(ev.x, 1e-4)), -CARD_MAX_ROLL, CARD_MAX_ROLL) * cardTilt;\n"
      "}\n";
  return glsl;
}

}  // namespace visagrid
