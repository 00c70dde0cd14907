// Every look hands the host valid premultiplied colour (rgb <= alpha, no
// NaN): on a picture and on a transparent one, with no faces and with the
// full 24.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "face_fixtures.h"
#include "face_shader_rig.h"
#include "picture.h"
#include "plugin/core/looks.h"

namespace testsupport {
namespace {

using visagrid::FaceTrack;

// 24 faces on a 6 x 4 grid, fading in at different alphas, ids far apart.
std::vector<FaceTrack> Crowd() {
  std::vector<FaceTrack> faces;
  for (int i = 0; i < 24; ++i) {
    FaceTrack f = Placed(AstronautFace(), (i % 6 + 0.5f) / 6.0f, (i / 6 + 0.5f) / 4.0f, 0.55f);
    f.alpha = 0.04f + 0.96f * static_cast<float>(i) / 23.0f;
    f.id = 1 + 977 * i;
    f.confidence = static_cast<float>(i) / 23.0f;
    f.age = 0.3f * static_cast<float>(i);
    faces.push_back(f);
  }
  return faces;
}

// Counts pixels that are not valid premultiplied colour.
int Invalid(const Picture& p, float tolerance) {
  int bad = 0;
  for (const Rgba& c : p.pixels) {
    bool ok = std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]);
    ok = ok && c[3] >= 0.0f && c[3] <= 1.0f + tolerance;
    for (int k = 0; k < 3; ++k) ok = ok && c[k] >= -tolerance && c[k] <= c[3] + tolerance;
    bad += !ok;
  }
  return bad;
}

struct Input {
  const char* name;
  Picture picture;
};

std::vector<Input> Inputs() {
  return {{"picture", Astronaut()}, {"transparent", Solid(16, 16, 0, 0, 0, 0)}};
}

TEST(LooksOutput, EveryStyleIsValidPremultipliedWithNoneOrAllFaces) {
  FaceShaderRig rig;
  ASSERT_TRUE(rig.Ok()) << rig.Log();
  for (const Input& input : Inputs()) {
    ASSERT_GT(input.picture.width, 0) << input.name << " not found";
    for (const visagrid::LookEntry& look : visagrid::kLooks) {
      for (int count : {0, 24}) {
        Scene s;
        s.width = 160;
        s.height = 120;
        s.params["Style"] = static_cast<float>(look.look);
        s.params["Slices"] = 1.0f;
        if (count) s.faces = Crowd();
        EXPECT_EQ(Invalid(rig.Render(input.picture, s), 0.0f), 0)
            << input.name << ", " << look.name << ", " << count << " faces";
      }
    }
  }
}

// The looks' own colour, before the final guard, is already valid: a NaN
// there would reach the host as a transparent hole.
TEST(LooksOutput, MeasureMeshFeatureHackAndFlowerVeilNeedNoFinalGuard) {
  FaceShaderRig raw(
      "void main() {\n"
      "  FacePixel f = facePreamble();\n"
      "  int style = int(Style + 0.5);\n"
      "  if (style == LOOK_MEASURE) fragColor = lookMeasure(f);\n"
      "  else if (style == LOOK_MESH) fragColor = lookMesh(f);\n"
      "  else if (style == LOOK_FEATURE_HACK) fragColor = lookFeatureHack(f);\n"
      "  else fragColor = lookFlowerVeil(f);\n"
      "}\n");
  ASSERT_TRUE(raw.Ok()) << raw.Log();
  for (const Input& input : Inputs()) {
    ASSERT_GT(input.picture.width, 0) << input.name << " not found";
    for (int style : {visagrid::kLookMeasure, visagrid::kLookMesh, visagrid::kLookFeatureHack,
                      visagrid::kLookFlowerVeil}) {
      Scene s;
      s.width = 160;
      s.height = 120;
      s.params["Style"] = static_cast<float>(style);
      s.params["Slices"] = 1.0f;
      const Picture none = raw.Render(input.picture, s);
      s.faces = Crowd();
      const Picture all = raw.Render(input.picture, s);
      EXPECT_EQ(Invalid(none, 1e-5f), 0) << input.name << ", style " << style << ", no faces";
      EXPECT_EQ(Invalid(all, 1e-5f), 0) << input.name << ", style " << style << ", 24 faces";
      EXPECT_GT(MaxDifference(none, all), 0.3f) << input.name << ", style " << style << " drew nothing";
    }
  }
}

}  // namespace
}  // namespace testsupport
