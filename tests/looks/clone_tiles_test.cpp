// Eye Clone's clone tiles against the geometry they stand for: a tile lists
// every clone whose box, outline or number reaches it, and none that stays
// well away from it, for a layout table written by hand (clones at the
// frame's corners and edges, small and magnified, numbers larger than their
// box), a frame the tiles do not divide evenly, a face too faint to draw,
// and clone counts across the 20-clone split of the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gl/objects.h"
#include "gl_pictures.h"
#include "plugin/clone_tiles.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/face_uniforms.h"
#include "shared_context.h"

namespace testsupport {
namespace {

constexpr int kWidth = 333, kHeight = 187, kFaces = 5;
constexpr int kTile = visagrid::CloneTiles::kTilePixels;

struct Box {
  float x0, y0, x1, y1;
  bool Meets(const Box& o) const { return x1 >= o.x0 && o.x1 >= x0 && y1 >= o.y0 && o.y1 >= y0; }
  Box Grown(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

TEST(CloneTiles, ATileListsTheClonesThatReachItAndNoneFarFromIt) {
  std::string error;
  ASSERT_TRUE(EnsureContext(&error)) << error;
  const float aspect = static_cast<float>(kWidth) / kHeight, px = 1.0f / kHeight;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  // The layout: random clones over and a little past the frame, a few pinned
  // to its corners.
  std::vector<float> layout(static_cast<size_t>(visagrid::kEyeClones) * visagrid::kMaxFaces * 4, 0.0f);
  for (int i = 0; i < kFaces; ++i)
    for (int k = 0; k < visagrid::kEyeClones; ++k) {
      float* t = &layout[(static_cast<size_t>(i) * visagrid::kEyeClones + static_cast<size_t>(k)) * 4];
      t[0] = (1.1f * unit(random) - 0.05f) * aspect;
      t[1] = 1.1f * unit(random) - 0.05f;
      t[2] = 1.2f + 1.6f * unit(random);
      if (k < 4) {
        t[0] = k % 2 ? aspect : 0.0f;
        t[1] = k / 2 ? 1.0f : 0.0f;
      }
    }
  ovgl::Texture table = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, table.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, visagrid::kEyeClones, visagrid::kMaxFaces, 0, GL_RGBA, GL_FLOAT,
               layout.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Faces from tiny eyes (the floor size) to wide ones; face 3 too faint.
  visagrid::FaceUniformArrays u;
  u.faceCount = kFaces;
  const float eyeGap[kFaces] = {0.0f, 0.02f, 0.08f, 0.1f, 0.2f};
  for (int i = 0; i < kFaces; ++i) {
    const size_t at = static_cast<size_t>(i) * 4;
    u.faceEyes[at] = 0.5f;
    u.faceEyes[at + 1] = 0.5f;
    u.faceEyes[at + 2] = 0.5f + eyeGap[i];
    u.faceEyes[at + 3] = 0.5f;
    u.faceInfo[at] = i == 3 ? 0.03f : 1.0f;
  }

  for (float clones : {1.f, 20.f, 21.f, 40.f})
    for (float labelSize : {0.5f, 3.f}) {
      visagrid::CloneTileSettings settings;
      settings.width = kWidth;
      settings.height = kHeight;
      settings.clones = clones;
      settings.lineWidth = 8.f;
      settings.labelSize = labelSize;
      visagrid::CloneTiles tiles;
      ASSERT_TRUE(tiles.Build(table.Get(), settings, u, 2));
      const Picture lists = ReadTexture(tiles.ListTexture());
      const Picture faces = ReadTexture(tiles.FaceTexture());
      const int tilesX = (kWidth + kTile - 1) / kTile, tilesY = (kHeight + kTile - 1) / kTile;
      ASSERT_EQ(faces.width, tilesX);
      ASSERT_EQ(faces.height, tilesY);
      int listed = 0, reaching = 0;
      for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
          const Box tile = {tx * kTile * px, ty * kTile * px, (tx + 1) * kTile * px, (ty + 1) * kTile * px};
          unsigned faceBits = 0;
          for (int i = 0; i < kFaces; ++i) {
            const Rgba bits = lists.At(tx, ty + i * tilesY);
            const unsigned listBits[2] = {static_cast<unsigned>(bits.r), static_cast<unsigned>(bits.g)};
            const float ed = std::max(eyeGap[i] * aspect, 0.01f);
            for (int k = 0; k < visagrid::kEyeClones; ++k) {
              const float* t = &layout[(static_cast<size_t>(i) * visagrid::kEyeClones + static_cast<size_t>(k)) * 4];
              const float hx = std::max(0.42f * ed * t[2] + 8.f * px, 16.f * px * labelSize);
              const float hy = std::max(0.26f * ed * t[2] + 8.f * px, 11.f * px * labelSize);
              const Box reach = {t[0] - hx, t[1] - hy, t[0] + hx, t[1] + hy};
              const bool drawn = k < static_cast<int>(clones) && i != 3;
              const bool isListed = (listBits[k / 20] >> (k % 20)) & 1u;
              const bool reaches = drawn && reach.Meets(tile);
              listed += isListed;
              reaching += reaches;
              if (reaches) {
                EXPECT_TRUE(isListed) << "face " << i << ", clone " << k << ", tile " << tx << ", " << ty;
              }
              if (!drawn || !reach.Grown(4.f * px).Meets(tile)) {
                EXPECT_FALSE(isListed) << "face " << i << ", clone " << k << ", tile " << tx << ", " << ty;
              }
              if (isListed) faceBits |= 1u << i;
            }
          }
          EXPECT_EQ(static_cast<unsigned>(faces.At(tx, ty).r), faceBits) << "tile " << tx << ", " << ty;
        }
      EXPECT_GT(reaching, 0);
      EXPECT_LE(listed, reaching + reaching / 2) << clones << " clones, label size " << labelSize;
    }
}

}  // namespace
}  // namespace testsupport
