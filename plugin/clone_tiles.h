// Eye Clone's clones sorted to screen tiles once a frame from the layout
// table, on the GPU where the table is: each tile of the main pass lists,
// per face slot, the clones whose reach meets it, which slots have any, and
// which slots' eye boxes meet it.
// A pixel then visits only those clones instead of fetching the table for
// every clone of every face. The lists err on the large side, so a clone
// left out draws nothing on the tile and the picture is the same.
#pragma once
#include "gl/objects.h"
#include "plugin/core/face_uniforms.h"

namespace visagrid {

struct CloneTileSettings {
  int width = 0, height = 0;  // the main pass's size in pixels
  float pixelScale = 1.0f;    // main-pass pixels per output pixel
  float clones = 0.0f, lineWidth = 0.0f, labelSize = 0.0f;  // Clones, Line_Width, Label_Size
};

class CloneTiles {
 public:
  // Main-pass pixels along a tile's side.
  static constexpr int kTilePixels = 16;

  // Links the two tile programs, at GL initialisation so that the first Eye
  // Clone frame waits for no compile. False when GL refused: the main pass
  // then visits every clone.
  bool Prepare();
  // Sorts this frame's clones; layout is the kEyeClones x kMaxFaces table,
  // u's faceReach the eye boxes' reach as ComputeFaceReach gives it for Eye Clone.
  // Draws with unit `unit` and puts back every binding it touches. False
  // when GL refused: Use then has the main pass visit every clone.
  bool Build(GLuint layout, const CloneTileSettings& settings, const FaceUniformArrays& u, int unit);
  // Points the bound main program at the lists on the two units, or, after
  // a failed Build or with on false, at every clone. Leaves the active unit.
  void Use(GLuint program, int listUnit, int faceUnit, bool on) const;
  void Release();

  // What the last Build wrote, for tests: per (tile, slot), rows of slot i
  // from i * tiles down, and per tile.
  GLuint ListTexture() const { return listTarget_.ColorTexture(); }
  GLuint FaceTexture() const { return faceTarget_.ColorTexture(); }

 private:
  bool EnsureTargets(int tilesX, int tilesY);

  ovgl::ProgramName lists_, faces_;
  bool programsFailed_ = false;
  ovgl::FullscreenQuad quad_;
  ovgl::VertexArray noAttributes_;  // the lists pass's vertices come from gl_VertexID
  ovgl::RenderTarget listTarget_, faceTarget_;
  int tilesX_ = 0, tilesY_ = 0;
  float tileP_ = 0.0f;
  bool built_ = false;
};

}  // namespace visagrid
