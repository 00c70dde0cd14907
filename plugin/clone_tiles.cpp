/*
 * Divides the picture into square tiles and works out on the GPU which eye clones and faces may
 * touch each one, for the main pass to look up. Build sizes the faces on the CPU, then draws every
 * clone additively into listTarget_, and a second pass reads those lists to fill faceTarget_. Use
 * hands both textures and the grid's measures to the main program. built_ links the two: it is set
 * only when Build gets to its end, and without it Use switches the tiles off. Lengths are in P
 * units, where the picture's height is 1.
 */
#include "plugin/clone_tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ffgl/quickstart.h"
#include "gl/state.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/looks.h"

// The shader text has no terminator to rely on; its length is the distance between the two
// symbols.
extern "C" const unsigned char clone_tiles_glsl[], clone_tiles_glsl_end[];

namespace visagrid {

namespace {

// Every bound grows by this many main-pass pixels, room for the GPU's
// rounding of the main pass's arithmetic and of a pixel's tile.
constexpr float kSlackPixels = 2.0f;
// A face fainter than the looks draw (0.05) has no clones; below it, so that
// rounding never drops a face that is drawn.
constexpr float kFaintestFace = 0.04f;

std::string TileText(const char* define) {
  // GLSL wants #version ahead of all other code, and the define must come before the body it
  // selects from.
  std::string text = "#version 410 core\n" + LooksGlsl();
  if (define) text += std::string("#define ") + define + "\n";
  text.append(reinterpret_cast<const char*>(clone_tiles_glsl),
              static_cast<size_t>(clone_tiles_glsl_end - clone_tiles_glsl));
  return text;
}

// A name the linked program does not use gives -1, which the glUniform calls silently ignore.
GLint At(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace

bool CloneTiles::Prepare() {
  if (lists_ && faces_ && quad_.Valid() && noAttributes_) return true;
  // A failed link is remembered, so it is not tried again on every Build; Release clears the flag.
  if (programsFailed_) return false;
  std::string log, stage;
  // One source serves three stages: the define picks the list vertex stage or the face fragment
  // stage, and no define gives the list fragment stage.
  lists_ = ovgl::LinkProgram(TileText("CLONE_TILE_LISTS_VERTEX"), TileText(nullptr), &log, &stage);
  faces_ = ovgl::LinkProgram(ffglqs::Plugin::EffectVertexShader(), TileText("CLONE_TILE_FACES"), &log, &stage);
  noAttributes_ = ovgl::MakeVertexArray();
  programsFailed_ = !lists_ || !faces_ || !quad_.Create() || !noAttributes_;
  return !programsFailed_;
}

bool CloneTiles::EnsureTargets(int tilesX, int tilesY) {
  if (tilesX == tilesX_ && tilesY == tilesY_ && listTarget_.Valid() && faceTarget_.Valid()) return true;
  // Zeroed until both targets exist, so a failed attempt is not taken for a match next time.
  tilesX_ = tilesY_ = 0;
  // Each face slot has tilesY rows. Sizing for kMaxFaces means a change in the number of faces
  // needs no new target.
  if (!listTarget_.Create(tilesX, tilesY * kMaxFaces, ovgl::TargetFormat::RGBA32F) ||
      !faceTarget_.Create(tilesX, tilesY, ovgl::TargetFormat::RGBA32F)) {
    listTarget_.Reset();
    faceTarget_.Reset();
    return false;
  }
  tilesX_ = tilesX;
  tilesY_ = tilesY;
  return true;
}

bool CloneTiles::Build(GLuint layout, const CloneTileSettings& s, const FaceUniformArrays& u, int unit) {
  // Cleared first, so that any early return leaves Use with the tiles off rather than with old
  // lists.
  built_ = false;
  if (s.width <= 0 || s.height <= 0 || !layout || !Prepare()) return false;
  // Rounds up so that a partial tile at the edge is covered: if kTilePixels were 32, a height of
  // 1080 would give (1080 + 31) / 32 = 34 rows.
  const int tilesX = (s.width + kTilePixels - 1) / kTilePixels;
  const int tilesY = (s.height + kTilePixels - 1) / kTilePixels;
  if (!EnsureTargets(tilesX, tilesY)) return false;

  // The crop half-size of every face as the look has it, in P units.
  const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
  const float passPx = 1.0f / static_cast<float>(s.height);
  const float px = std::max(s.pixelScale, 0.0f) * passPx;
  const int faces = std::clamp(u.faceCount, 0, kMaxFaces);
  std::array<float, kMaxFaces * 4> face{};
  for (int i = 0; i < faces; ++i) {
    const size_t at = static_cast<size_t>(i) * 4;
    const float dx = (u.faceEyes[at + 2] - u.faceEyes[at]) * aspect, dy = u.faceEyes[at + 3] - u.faceEyes[at + 1];
    // The floor keeps the crop from shrinking to nothing when both eyes coincide. A distance of
    // 0.1 gives half-sizes of 0.042 and 0.026.
    const float ed = std::max(std::sqrt(dx * dx + dy * dy), 0.01f);
    face[at] = 0.42f * ed;
    face[at + 1] = 0.26f * ed;
    face[at + 2] = u.faceInfo[at] >= kFaintestFace ? 1.0f : 0.0f;
  }
  // Adding 0.5 before the cast rounds to the nearest count: 2.6 becomes 3 and 2.4 becomes 2.
  const int clones = std::clamp(static_cast<int>(s.clones + 0.5f), 0, kEyeClones);
  // The larger pixel is used, so a pixelScale below 1 cannot cut the slack under two main-pass
  // pixels.
  const float slack = kSlackPixels * std::max(px, passPx);

  ovgl::ScopedFramebufferBinding keepFramebuffer;
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedProgram keepProgram;
  ovgl::ScopedBlend keepBlend;
  ovgl::ScopedActiveTexture keepActive;
  ovgl::ScopedUnitTextureBinding keepUnit(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glDisable(GL_BLEND);
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));

  tileP_ = static_cast<float>(kTilePixels) * passPx;
  glBindFramebuffer(GL_FRAMEBUFFER, listTarget_.Fbo());
  if (faces > 0) {
    const GLfloat none[4] = {0.f, 0.f, 0.f, 0.f};
    // The additive draw needs to start from zero. The clear ignores the viewport, so rows of
    // unused slots are emptied too.
    glClearBufferfv(GL_COLOR, 0, none);
    const GLuint p = lists_.Get();
    glUseProgram(p);
    glUniform1i(At(p, "cloneLayout"), unit);
    glUniform4fv(At(p, "cloneFace"), kMaxFaces, face.data());
    glUniform1i(At(p, "cloneCount"), clones);
    glUniform1i(At(p, "faceCount"), faces);
    glUniform1i(At(p, "tilesX"), tilesX);
    glUniform1i(At(p, "tileRows"), tilesY);
    glUniform1f(At(p, "tileP"), tileP_);
    glUniform2f(At(p, "numberReach"), 16.0f * px * s.labelSize, 11.0f * px * s.labelSize);
    glUniform1f(At(p, "lineReach"), std::max(s.lineWidth, 0.5f) * px);
    glUniform1f(At(p, "slack"), slack);
    glBindTexture(GL_TEXTURE_2D, layout);
    glViewport(0, 0, tilesX, tilesY * faces);  // the rows of the slots in use
    // Each clone adds its bit to the tiles it covers.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Adding acts as setting a bit as long as a clone covers a tile once: bits 1 and 4 leave 5. A
    // 32-bit float holds such sums exactly up to 24 bits.
    glBlendFunc(GL_ONE, GL_ONE);
    ovgl::ScopedVertexArrayBinding keepVertexArray;
    glBindVertexArray(noAttributes_.Get());
    // Two triangles for each possible clone of each face. The count is fixed by kEyeClones; the
    // number wanted reaches the shader as cloneCount.
    glDrawArrays(GL_TRIANGLES, 0, 6 * kEyeClones * faces);
    glDisable(GL_BLEND);
  }
  const GLuint p = faces_.Get();
  glUseProgram(p);
  glUniform1i(At(p, "cloneLists"), unit);
  glUniform1i(At(p, "faceCount"), faces);
  glUniform1i(At(p, "tileRows"), tilesY);
  glUniform1f(At(p, "tileP"), tileP_);
  glUniform1f(At(p, "slack"), slack);
  glUniform4fv(At(p, "eyeBoxReach"), kMaxFaces, u.faceReach.data());
  // The same unit now reads the lists just drawn, so the framebuffer must move to faceTarget_
  // before the draw, or the pass would read its own target.
  glBindTexture(GL_TEXTURE_2D, listTarget_.ColorTexture());
  glBindFramebuffer(GL_FRAMEBUFFER, faceTarget_.Fbo());
  glViewport(0, 0, tilesX, tilesY);
  quad_.Draw();
  built_ = true;
  return true;
}

void CloneTiles::Use(GLuint program, int listUnit, int faceUnit, bool on) const {
  const bool tiled = on && built_;
  // glUniform acts on the program in use, so the caller must have made this one current.
  glUniform1i(At(program, "cloneTilesOn"), tiled ? 1 : 0);
  if (!tiled) return;
  ovgl::ScopedActiveTexture keepActive;
  glUniform1i(At(program, "cloneLists"), listUnit);
  glUniform1i(At(program, "cloneFaces"), faceUnit);
  glUniform1i(At(program, "cloneTilesX"), tilesX_);
  glUniform1i(At(program, "cloneTilesY"), tilesY_);
  glUniform1f(At(program, "cloneTileP"), tileP_);
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + listUnit));
  // Both textures stay bound after the return for the caller's draw; the guard concerns only the
  // active unit.
  glBindTexture(GL_TEXTURE_2D, listTarget_.ColorTexture());
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + faceUnit));
  glBindTexture(GL_TEXTURE_2D, faceTarget_.ColorTexture());
}

void CloneTiles::Release() {
  lists_ = ovgl::ProgramName();
  faces_ = ovgl::ProgramName();
  // Lets the next Build link the programs afresh, even after an earlier failure.
  programsFailed_ = false;
  quad_.Reset();
  noAttributes_ = ovgl::VertexArray();
  listTarget_.Reset();
  faceTarget_.Reset();
  tilesX_ = tilesY_ = 0;
  built_ = false;
}

}  // namespace visagrid
