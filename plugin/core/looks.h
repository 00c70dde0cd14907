// The looks the Style parameter picks from, in menu order: one table for
// each look's Style value, the name the menu shows and the constant the face
// shader's dispatch compares with. LooksGlsl emits those constants, MAXF
// from the tracker's face limit and EYE_CLONES from Eye Clone's table width,
// so the shader cannot drift from the C++ side.
#pragma once
#include <string>
#include <vector>

namespace visagrid {

enum Look : int {
  kLookSurveillance,
  kLookCrowdColor,
  kLookEyeClone,
  kLookCircuit,
  kLookPanels,
  kLookEyeBand,
  kLookMeasure,
  kLookMesh,
  kLookFeatureHack,
  kLookFlowerVeil,
  kLookFaceCard,
};

struct LookEntry {
  Look look;
  const char* name;      // the Style menu's element
  const char* constant;  // the GLSL int constant equal to look
};

inline constexpr LookEntry kLooks[] = {
    {kLookSurveillance, "Surveillance", "LOOK_SURVEILLANCE"},
    {kLookCrowdColor, "Crowd Color", "LOOK_CROWD_COLOR"},
    {kLookEyeClone, "Eye Clone", "LOOK_EYE_CLONE"},
    {kLookCircuit, "Circuit", "LOOK_CIRCUIT"},
    {kLookPanels, "Panels", "LOOK_PANELS"},
    {kLookEyeBand, "Eye Band", "LOOK_EYE_BAND"},
    {kLookMeasure, "Measure", "LOOK_MEASURE"},
    {kLookMesh, "Mesh", "LOOK_MESH"},
    {kLookFeatureHack, "Feature Hack", "LOOK_FEATURE_HACK"},
    {kLookFlowerVeil, "Flower Veil", "LOOK_FLOWER_VEIL"},
    {kLookFaceCard, "Face Card", "LOOK_FACE_CARD"},
};
constexpr int kLookCount = static_cast<int>(sizeof kLooks / sizeof kLooks[0]);

// Style's default.
constexpr Look kDefaultLook = kLookPanels;

// The Style menu's elements, in order.
std::vector<std::string> LookNames();

// GLSL text: `const int MAXF` (kMaxFaces), `const int EYE_CLONES`
// (kEyeClones) and one `const int LOOK_...` per look.
std::string LooksGlsl();

}  // namespace visagrid
