// What a look's main pass costs with 6 and 24 faces at 1280 x 720, each
// face visiting every pixel (the reach test off, as before the reach) and
// only the pixels of its reach, as ratios to a pass-through, all drawn in
// turn in one run. The programs are the specialised ones the effect draws
// with (one look fixed, no Studio 3D, motion reveal or screen logo code), at
// default parameters, labels in the built-in font. Faces sit on a grid, as
// in a group photo: 6 on 3 x 2, 24 on 6 x 4, each a little under its cell.
// Eye Clone's layout table is drawn by the effect's own pre pass first (not
// timed); with the reach, the sorting of its clones to tiles is timed with
// the main pass. Prints one Markdown table row per look.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "framework/texture_units.h"
#include "gl/objects.h"
#include "plugin/clone_tiles.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/face_reach.h"
#include "plugin/core/face_track.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kRounds = 9;

std::vector<visagrid::FaceTrack> Grid(int columns, int rows) {
  std::vector<visagrid::FaceTrack> faces;
  const float aspect = static_cast<float>(kWidth) / kHeight;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float cx = (static_cast<float>(c) + 0.5f) / static_cast<float>(columns);
      const float cy = (static_cast<float>(r) + 0.45f) / static_cast<float>(rows);
      const float hw = 0.17f / static_cast<float>(columns);
      const float hh = std::min(hw * aspect * 1.2f, 0.3f / static_cast<float>(rows));
      visagrid::FaceTrack t;
      t.box = {cx - hw, cy - hh, cx + hw, cy + hh};
      const float ey = cy + 0.25f * hh;
      t.eyes = {cx - 0.4f * hw, ey, cx + 0.4f * hw, ey};
      t.noseMouth = {cx, cy, cx, cy - 0.5f * hh};
      t.alpha = 1.f;
      t.id = static_cast<int32_t>(faces.size()) * 7 + 3;
      t.confidence = 0.9f;
      t.age = 2.f;
      faces.push_back(t);
    }
  return faces;
}

using bench::Median;

}  // namespace

// An argument keeps only the rows whose name starts with it ("Eye Clone").
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  auto context = bench::OpenGLContext();
  if (!context) return 1;
  visagrid::Face face;
  if (face.InitGL({0, 0, kWidth, kHeight}) != ffglqs::FF_SUCCESS) {
    std::fprintf(stderr, "GL initialisation failed\n");
    return 1;
  }
  ffglqs::Param *style = nullptr, *clones = nullptr;
  for (uint32_t i = 0; i < face.ParamCount(); ++i) {
    if (face.ParamAt(i)->Name() == "Style") style = face.ParamAt(i);
    if (face.ParamAt(i)->Name() == "Clones") clones = face.ParamAt(i);
  }
  if (!style || !clones) return 1;

  const std::string decl = face.StandardDeclarations();
  std::string log, stage;
  ovgl::ProgramName pass = ovgl::LinkProgram(ffglqs::Plugin::EffectVertexShader(),
                                             decl + "void main() { fragColor = texture(inputTexture, i_uv); }\n",
                                             &log, &stage);
  ovgl::ProgramName pre = ovgl::LinkProgram(ffglqs::Plugin::EffectVertexShader(), decl + face.PreText(), &log, &stage);
  if (!pass || !pre) {
    std::fprintf(stderr, "%s failed: %s\n", stage.c_str(), log.c_str());
    return 1;
  }
  std::vector<GLuint> looks;
  for (int look = 0; look < visagrid::kLookCount; ++look)
    looks.push_back(face.MainVariantProgram(static_cast<size_t>(look)));

  ovgl::Texture input = bench::PatternTexture(kWidth, kHeight);
  ovgl::RenderTarget target, table;
  target.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8);
  table.Create(visagrid::kEyeClones, visagrid::kMaxFaces, ovgl::TargetFormat::RGBA32F);

  const std::vector<visagrid::FaceTrack> crowds[2] = {Grid(3, 2), Grid(6, 4)};
  auto use = [&](GLuint p) {
    bench::UseMainProgram(face, p, kWidth, kHeight);
    glUniform1i(glGetUniformLocation(p, "inputTexture"), fx::MainUnits::kInput);
  };
  visagrid::CloneTiles cloneTiles;
  auto timed = [&](GLuint p, const visagrid::FaceUniformArrays* u, bool cull, bool eyeClone) {
    glFinish();
    const auto t0 = std::chrono::steady_clock::now();
    const bool tiled = u && cull && eyeClone;
    if (tiled) {
      visagrid::CloneTileSettings settings;
      settings.width = kWidth;
      settings.height = kHeight;
      settings.clones = face.GetFloat("Clones", 0.f);
      settings.lineWidth = face.GetFloat("Line_Width", 0.f);
      settings.labelSize = face.GetFloat("Label_Size", 0.f);
      cloneTiles.Build(table.ColorTexture(), settings, *u, fx::MainUnits::kEffect2);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
    glViewport(0, 0, kWidth, kHeight);
    use(p);
    if (u) cloneTiles.Use(p, fx::MainUnits::kEffect2, fx::MainUnits::kEffect3, tiled);
    if (u) {
      auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
      glUniform4fv(at("faceBox"), visagrid::kMaxFaces, u->faceBox.data());
      glUniform4fv(at("faceInfo"), visagrid::kMaxFaces, u->faceInfo.data());
      glUniform4fv(at("faceEyes"), visagrid::kMaxFaces, u->faceEyes.data());
      glUniform4fv(at("faceNM"), visagrid::kMaxFaces, u->faceNM.data());
      glUniform4fv(at("labelUV"), visagrid::kMaxFaces, u->labelUV.data());
      glUniform2fv(at("cardOff"), visagrid::kMaxFaces, u->cardOff.data());
      glUniform1i(at("faceCount"), u->faceCount);
      glUniform1f(at("fontLabels"), 0.f);
      glUniform4fv(at("faceReach"), visagrid::kMaxFaces, u->faceReach.data());
      glUniform1iv(at("faceColumns"), visagrid::kReachBands, u->faceColumns.data());
      glUniform1iv(at("faceRows"), visagrid::kReachBands, u->faceRows.data());
      glUniform1i(at("faceReachOn"), cull ? 1 : 0);
      glUniform1i(at("preTex"), fx::MainUnits::kPre);
      glUniform2f(at("preTexel"), 1.f / visagrid::kEyeClones, 1.f / visagrid::kMaxFaces);
    }
    face.Quad().Draw();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };

  glActiveTexture(fx::Unit(fx::MainUnits::kInput));
  glBindTexture(GL_TEXTURE_2D, input.Get());
  glActiveTexture(fx::Unit(fx::MainUnits::kPre));
  glBindTexture(GL_TEXTURE_2D, table.ColorTexture());
  glActiveTexture(fx::Unit(fx::kRestingUnit));

  // Every look at its defaults, then Eye Clone with the most clones.
  struct Row {
    int look;
    float clones;
    std::string name;
  };
  std::vector<Row> rows;
  const float defaultClones = clones->Float();
  for (int look = 0; look < visagrid::kLookCount; ++look) rows.push_back({look, defaultClones, visagrid::kLooks[look].name});
  rows.push_back({visagrid::kLookEyeClone, static_cast<float>(visagrid::kEyeClones),
                  std::string(visagrid::kLooks[visagrid::kLookEyeClone].name) + ", 40 clones"});
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& row) { return row.name.rfind(only, 0) != 0; }),
             rows.end());
  // [row][crowd][cull] samples, and the pass-through's.
  std::vector<std::array<std::array<std::vector<double>, 2>, 2>> ms(rows.size());
  std::vector<double> passMs;
  for (int r = 0; r < kRounds + 1; ++r) {
    const double p = timed(pass.Get(), nullptr, false, false);
    if (r > 0) passMs.push_back(p);
    for (size_t row = 0; row < rows.size(); ++row) {
      const size_t look = static_cast<size_t>(rows[row].look);
      style->SetFloat(static_cast<float>(look));
      clones->SetFloat(rows[row].clones);
      // The layout table for this frame's parameters (Eye Clone reads it).
      glBindFramebuffer(GL_FRAMEBUFFER, table.Fbo());
      glViewport(0, 0, visagrid::kEyeClones, visagrid::kMaxFaces);
      glActiveTexture(fx::Unit(fx::MainUnits::kPre));
      glBindTexture(GL_TEXTURE_2D, 0);
      use(pre.Get());
      face.Quad().Draw();
      glBindTexture(GL_TEXTURE_2D, table.ColorTexture());
      glActiveTexture(fx::Unit(fx::kRestingUnit));
      for (int c = 0; c < 2; ++c) {
        visagrid::FaceUniformArrays u = visagrid::PackFaceUniforms(crowds[c], face.GetFloat("Box_Pad", 0.f));
        visagrid::ReachSettings reach;
        reach.look = static_cast<int>(look);
        reach.width = kWidth;
        reach.height = kHeight;
        reach.params = face.ReachParameters();
        visagrid::ComputeFaceReach(reach, &u);
        for (int cull = 0; cull < 2; ++cull) {
          const double t = timed(looks[look], &u, cull == 1, look == visagrid::kLookEyeClone);
          if (r > 0) ms[row][static_cast<size_t>(c)][static_cast<size_t>(cull)].push_back(t);
        }
      }
    }
  }
  const double passMedian = Median(passMs);
  std::printf("pass-through %.2f ms at %d x %d\n", passMedian, kWidth, kHeight);
  std::printf("| Look | 6 faces, every pixel | 6 faces, reach | 24 faces, every pixel | 24 faces, reach | 24 / 6 before | 24 / 6 after |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (size_t row = 0; row < rows.size(); ++row) {
    double x[2][2];
    for (int c = 0; c < 2; ++c)
      for (int cull = 0; cull < 2; ++cull) x[c][cull] = Median(ms[row][static_cast<size_t>(c)][static_cast<size_t>(cull)]) / passMedian;
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f |\n", rows[row].name.c_str(), x[0][0], x[0][1],
                x[1][0], x[1][1], x[1][0] / x[0][0], x[1][1] / x[0][1]);
  }
  face.DeInitGL();
  return 0;
}
