/*
 * Checks at compile time that the look table matches the Style values, and turns that table into
 * the menu's names and the shader's constants.
 */
#include "plugin/core/looks.h"

#include "plugin/core/face_limits.h"

namespace visagrid {

namespace {
// Row i must hold look i: the menu's element index is the Style value.
constexpr bool RowsInOrder() {
  for (int i = 0; i < kLookCount; ++i)
    if (kLooks[i].look != i) return false;
  return true;
}
// A row out of place stops the build, since the menu would otherwise select a different look from
// the one named.
static_assert(RowsInOrder(), "kLooks must list the looks in Style order");
static_assert(kDefaultLook >= 0 && kDefaultLook < kLookCount, "the default look must be in the table");
}  // namespace

std::vector<std::string> LookNames() {
  std::vector<std::string> names;
  for (const LookEntry& entry : kLooks) names.emplace_back(entry.name);
  return names;
}

std::string LooksGlsl() {
  std::string glsl = "const int MAXF = " + std::to_string(kMaxFaces) + ";\n";
  glsl += "const int REACH_BANDS = " + std::to_string(kReachBands) + ";\n";
  glsl += "const int EYE_CLONES = " + std::to_string(kEyeClones) + ";\n";
  // Panels, for example, becomes "const int LOOK_PANELS = 4;".
  for (const LookEntry& entry : kLooks)
    glsl += std::string("const int ") + entry.constant + " = " + std::to_string(entry.look) + ";\n";
  return glsl;
}

}  // namespace visagrid
