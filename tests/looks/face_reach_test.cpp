// A face visits only the pixels inside its reach, and the pictures stay what
// they are when every face visits every pixel: every Style with 1, 6 and 24
// faces, at the defaults and at the far ends of the parameters that push a
// look's drawing outwards, in the exact and the host feed (atlas labels,
// grown boxes, the card layout), at Full and at half Render Scale, compared
// value for value. Eye Clone's clones, tiled, against every clone visited.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "face_fixtures.h"
#include "face_shader_rig.h"
#include "picture.h"
#include "plugin/core/face_reach.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"

namespace testsupport {
namespace {

constexpr int kWidth = 320, kHeight = 180;

// n faces on a grid over the frame, some small, some turned, some fading,
// the first one reaching over the top-left corner.
std::vector<visagrid::FaceTrack> Crowd(int n) {
  const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
  std::vector<visagrid::FaceTrack> faces;
  const int columns = n == 1 ? 1 : (n <= 6 ? 3 : 6);
  const int rows = (n + columns - 1) / columns;
  for (int k = 0; k < n; ++k) {
    const int c = k % columns, r = k / columns;
    float cx = (static_cast<float>(c) + 0.5f) / static_cast<float>(columns);
    float cy = (static_cast<float>(r) + 0.5f) / static_cast<float>(rows);
    const float hw = (0.22f + 0.08f * static_cast<float>(k % 3)) / static_cast<float>(columns);
    const float hh = hw * aspect * 1.25f;
    if (k == 0 && n > 1) {
      cx = 0.02f;
      cy = 0.97f;
    }
    const std::array<float, 4> box = {cx - hw, cy - hh, cx + hw, cy + hh};
    const float ey = cy + 0.2f * hh;
    visagrid::FaceTrack face =
        MakeFace(box, {cx - 0.4f * hw, ey, cx + 0.4f * hw, ey}, 3 + 5 * k, k % 4 == 3 ? 0.5f : 1.0f);
    if (k % 5 == 2) face = Rolled(face, 0.5f, cx, cy, aspect);
    if (k % 7 == 4) face = Rolled(face, -2.6f, cx, cy, aspect);  // upside down
    faces.push_back(face);
  }
  return faces;
}

// The defaults, then every parameter that widens a look at its far end.
const std::vector<std::map<std::string, float>> kParameterSets = {
    {},
    {{"Line_Width", 8.f}, {"Label_Size", 3.f}, {"Box_Pad", 1.f}, {"Text_Zoom", 1.f}, {"Text_Sway", 1.f},
     {"Text_Noise", 1.f}, {"Band_Length", 1.5f}, {"Zoom", 2.f}, {"Offset", 3.f}, {"Slices", 1.f},
     {"Veil_Width", 4.5f}, {"Veil_Height", 1.5f}, {"Bloom_Size", 3.f}, {"Card_Size", 3.f},
     {"Card_Aspect", 0.4f}, {"Card_Tilt", 1.f}, {"Card_Zoom", 3.f}, {"Clones", 40.f}, {"Scan", 1.f}},
    {{"Line_Width", 0.5f}, {"Label_Size", 0.5f}, {"Box_Pad", 0.f}, {"Labels", 0.f}, {"Band_Length", 0.f},
     {"Veil_Width", 0.6f}, {"Veil_Height", 0.2f}, {"Card_Size", 0.4f}, {"Card_Aspect", 1.6f},
     {"Card_Spacing", 0.f}, {"Clones", 3.f}, {"Palette", 2.f}, {"Bloom_Size", 0.3f}, {"Density", 0.4f}},
};

Picture Ramp() {
  return Painted(kWidth, kHeight, [](int x, int y) {
    return Rgba{static_cast<float>(x) / kWidth, static_cast<float>(y) / kHeight, 0.5f, 1.0f};
  });
}

TEST(FaceReach, EveryLookDrawsTheSamePictureWithItsFacesCulled) {
  FaceShaderRig& rig = SharedRig();
  ASSERT_TRUE(rig.Ok()) << rig.Log();
  const Picture input = Ramp();
  for (int look = 0; look < visagrid::kLookCount; ++look)
    for (int n : {1, 6, 24})
      for (size_t set = 0; set < kParameterSets.size(); ++set)
        for (Feed feed : {Feed::Exact, Feed::Host})
          for (float pixelScale : {1.0f, 0.5f}) {
            Scene scene;
            scene.width = kWidth;
            scene.height = kHeight;
            scene.pixelScale = pixelScale;
            scene.faces = Crowd(n);
            scene.params = kParameterSets[set];
            scene.params["Style"] = static_cast<float>(look);
            scene.feed = feed;
            scene.labelInk = 1.0f;
            const Picture culled = rig.Render(input, scene);
            scene.reachCulling = false;
            const Picture full = rig.Render(input, scene);
            ASSERT_EQ(culled.pixels.size(), static_cast<size_t>(kWidth * kHeight)) << look;
            ASSERT_EQ(full.pixels.size(), culled.pixels.size()) << look;
            size_t differing = 0;
            for (size_t i = 0; i < full.pixels.size(); ++i) differing += !(full.pixels[i] == culled.pixels[i]);
            EXPECT_EQ(differing, 0u) << "Style " << look << ", " << n << " faces, parameter set " << set
                                     << (feed == Feed::Host ? ", host feed" : ", exact feed")
                                     << ", pixel scale " << pixelScale;
          }
}

// Eye Clone with its clones tiled against every face visiting every clone:
// clone counts at both ends and across the 20-clone split of the lists,
// outlines and numbers at their widest and narrowest, eyes from coincident
// to far apart (clones from the floor size to larger than the frame),
// layouts of several times, a frame that the tiles do not divide evenly,
// at Full and at half Render Scale.
TEST(FaceReach, EyeCloneDrawsTheSamePictureWithItsClonesTiled) {
  FaceShaderRig& rig = SharedRig();
  ASSERT_TRUE(rig.Ok()) << rig.Log();
  const std::vector<std::map<std::string, float>> sets = {
      {},
      {{"Clones", 40.f}, {"Line_Width", 8.f}, {"Label_Size", 3.f}},
      {{"Clones", 1.f}, {"Line_Width", 0.5f}, {"Label_Size", 0.5f}},
      {{"Clones", 20.f}, {"Labels", 0.f}},
      {{"Clones", 21.f}, {"Label_Size", 3.f}, {"Clone_Rate", 10.f}},
      {{"Clones", 0.f}},
  };
  struct Size {
    int width, height;
  };
  for (Size size : {Size{kWidth, kHeight}, Size{333, 187}})
    for (float eyeScale : {0.f, 1.f, 6.f})
      for (int n : {1, 6, 24})
        for (size_t set = 0; set < sets.size(); ++set) {
          Scene scene;
          scene.width = size.width;
          scene.height = size.height;
          scene.pixelScale = set % 2 ? 0.5f : 1.0f;
          scene.time = 10.f + 0.7f * static_cast<float>(n);
          scene.faces = Crowd(n);
          for (visagrid::FaceTrack& face : scene.faces) {
            const float cx = 0.5f * (face.eyes[0] + face.eyes[2]), cy = 0.5f * (face.eyes[1] + face.eyes[3]);
            const float dx = 0.5f * (face.eyes[2] - face.eyes[0]), dy = 0.5f * (face.eyes[3] - face.eyes[1]);
            face.eyes = {cx - eyeScale * dx, cy - eyeScale * dy, cx + eyeScale * dx, cy + eyeScale * dy};
          }
          scene.params = sets[set];
          scene.params["Style"] = static_cast<float>(visagrid::kLookEyeClone);
          scene.feed = set % 3 ? Feed::Host : Feed::Exact;
          const Picture tiled = rig.Render(Ramp(), scene);
          scene.reachCulling = false;
          const Picture full = rig.Render(Ramp(), scene);
          ASSERT_EQ(tiled.pixels.size(), static_cast<size_t>(size.width * size.height));
          ASSERT_EQ(full.pixels.size(), tiled.pixels.size());
          size_t differing = 0;
          for (size_t i = 0; i < full.pixels.size(); ++i) differing += !(full.pixels[i] == tiled.pixels[i]);
          EXPECT_EQ(differing, 0u) << size.width << " x " << size.height << ", eye scale " << eyeScale << ", " << n
                                   << " faces, parameter set " << set;
        }
}

// The culling has something to cull: a small face in the middle of the frame
// reaches well short of the frame's edges in every look (Eye Clone's copies,
// which land anywhere, reach their pixels through the clone tiles).
TEST(FaceReach, ASmallFaceReachesWellShortOfTheFrame) {
  visagrid::FaceUniformArrays u =
      visagrid::PackFaceUniforms({MakeFace({0.45f, 0.4f, 0.55f, 0.6f}, {0.47f, 0.52f, 0.53f, 0.52f}, 7)}, 0.f);
  const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
  for (int look = 0; look < visagrid::kLookCount; ++look) {
    visagrid::ReachSettings settings;
    settings.look = look;
    settings.width = kWidth;
    settings.height = kHeight;
    visagrid::ReachParams& p = settings.params;
    p.lineWidth = 2.f;
    p.labels = 1.f;
    p.labelSize = 1.f;
    p.boxPad = 0.25f;
    p.bandLength = 0.3f;
    p.zoom = 0.7f;
    p.offset = 1.f;
    p.veilWidth = 3.2f;
    p.veilHeight = 0.75f;
    p.cardSize = 1.f;
    p.cardAspect = 0.72f;
    visagrid::ComputeFaceReach(settings, &u);
    const float area = (u.faceReach[2] - u.faceReach[0]) * (u.faceReach[3] - u.faceReach[1]);
    EXPECT_LT(area, 0.6f * aspect) << look;
    EXPECT_GT(area, 0.f) << look;
  }
}

}  // namespace
}  // namespace testsupport
