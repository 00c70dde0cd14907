/*
 * Draws the face shader outside the plug-in, one still frame per Render. The constructor links the
 * pre pass and main programs and creates the quad, table and atlas. Render then sets the
 * parameters, draws the clone table, packs the face uniforms, computes their reach, builds the
 * clone tiles for Eye Clone, and draws into a fresh target that it reads back. Feed::Host follows
 * the host's 8-bit path with labels and card layout, while Feed::Exact keeps floats and the faces
 * as placed. Programs, atlas and table are kept between calls.
 */
#include "face_shader_rig.h"

#include <algorithm>
#include <cmath>

#include "face_shader_effect.h"
#include "framework/texture_units.h"
#include "gl/objects.h"
#include "gl/state.h"
#include "gl_pictures.h"
#include "plugin/clone_tiles.h"
#include "plugin/core/card_layout.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/face_reach.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"
#include "shared_context.h"

namespace testsupport {
namespace {

// The Eye Clone layout table: one row per face slot.
constexpr int kTableWidth = visagrid::kEyeClones, kTableHeight = visagrid::kMaxFaces;
// The label atlas of the plug-in's layout: 1024 x 1152, 24 rows of 48.
constexpr int kAtlasWidth = 1024, kAtlasHeight = 1152, kAtlasRow = 48;
// A label 400 atlas pixels wide in each face's row, as the atlas would report it.
constexpr float kLabelWidth = 400.0f;
// Host frames the card offsets are eased over before the frame drawn.
constexpr int kLayoutFrames = 40;

}  // namespace

struct FaceShaderRig::Impl {
  explicit Impl(const std::string& mainOverride) : effect(mainOverride) {}

  // The program in use, with the frame's parameters, size, time and input.
  void Use(GLuint program, const Scene& scene) const {
    // Must come first, as glUniform calls act on the program in use. A uniform that the compiler
    // dropped has location -1, which GL ignores, so a probe's main need not use them all.
    glUseProgram(program);
    effect.SendParameters(program);
    glUniform2f(glGetUniformLocation(program, "resolution"), static_cast<float>(scene.width),
                static_cast<float>(scene.height));
    glUniform1f(glGetUniformLocation(program, "fxPixelScale"), scene.pixelScale);
    glUniform2f(glGetUniformLocation(program, "maxUV"), 1.0f, 1.0f);
    glUniform1f(glGetUniformLocation(program, "time"), scene.time);
    glUniform1i(glGetUniformLocation(program, "inputTexture"), fx::MainUnits::kInput);
  }

  // The face uniforms as the plug-in packs them, or the faces as placed.
  visagrid::FaceUniformArrays Faces(const Scene& scene) {
    // No padding, labels or card easing here, so a test can reckon with the very coordinates it
    // placed.
    if (scene.feed == Feed::Exact) return visagrid::PackFaceUniforms(scene.faces, 0.0f);
    visagrid::FaceUniformArrays u = visagrid::PackFaceUniforms(scene.faces, effect.Value("Box_Pad"));
    for (int i = 0; i < u.faceCount; ++i) {
      const size_t at = static_cast<size_t>(i) * 4;
      // Face i gets atlas row i. For face 1 the rectangle runs from u 0 to 400/1024 = 0.391 and
      // from v 48/1152 = 0.042 to 96/1152 = 0.083.
      u.labelUV[at] = 0.0f;
      u.labelUV[at + 1] = static_cast<float>(kAtlasRow * i) / kAtlasHeight;
      u.labelUV[at + 2] = kLabelWidth / kAtlasWidth;
      u.labelUV[at + 3] = static_cast<float>(kAtlasRow * i + kAtlasRow) / kAtlasHeight;
    }
    u.fontLabels = 1.0f;
    visagrid::CardLayout layout;
    visagrid::CardLayoutSettings settings;
    settings.style = effect.Value("Style");
    settings.cardSpacing = effect.Value("Card_Spacing");
    settings.cardSize = effect.Value("Card_Size");
    settings.cardAspect = effect.Value("Card_Aspect");
    settings.cardTilt = effect.Value("Card_Tilt");
    settings.boxPad = effect.Value("Box_Pad");
    settings.viewportWidth = scene.width;
    settings.viewportHeight = scene.height;
    // The layout eases from one call to the next, so it is applied repeatedly to the same faces.
    // It is local to this call, so each Render starts easing afresh and does not depend on the
    // scene before.
    for (int f = 0; f < kLayoutFrames; ++f) layout.Apply(scene.faces, settings, &u);
    return u;
  }

  // Every label rectangle of the atlas at this coverage (0..1).
  void InkLabels(float coverage) {
    // The atlas is uploaded again only when the coverage changes. The starting value 0 matches the
    // zeros that the constructor uploads.
    if (coverage == atlasInk) return;
    const uint8_t level = static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255.0f));
    std::vector<uint8_t> texels(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    // Inks the first 400 texels of every line, which covers each face's label rectangle whatever
    // its row. A coverage of 0.5 gives level 128.
    for (int y = 0; y < kAtlasHeight; ++y)
      std::fill_n(texels.begin() + static_cast<long>(y) * kAtlasWidth, static_cast<int>(kLabelWidth), level);
    ovgl::ScopedPixelStore unpack(1);
    ovgl::ScopedTextureBinding keepTexture(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas.Get());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasWidth, kAtlasHeight, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    atlasInk = coverage;
  }

  FaceShaderEffect effect;
  // Coverage now in the atlas texture; it must change together with the texels, or InkLabels skips
  // an upload that is needed.
  float atlasInk = 0.0f;
  std::string log;
  ovgl::ProgramName main, pre;
  ovgl::FullscreenQuad quad;
  ovgl::RenderTarget table;
  ovgl::Texture atlas;
  visagrid::CloneTiles cloneTiles;
};

// A failure returns early and leaves main empty, so Ok() is false and Log() tells which step
// failed.
FaceShaderRig::FaceShaderRig(const std::string& mainOverride) : impl_(new Impl(mainOverride)) {
  Impl& r = *impl_;
  if (!EnsureContext(&r.log)) return;
  std::string stage;
  // The whole face text is compiled into the pre pass too, so it must build there.
  r.pre = ovgl::LinkProgram(r.effect.VertexText(), r.effect.PrePassText(), &r.log, &stage);
  if (!r.pre) {
    r.log = "pre pass " + stage + ": " + r.log;
    return;
  }
  r.main = ovgl::LinkProgram(r.effect.VertexText(), r.effect.MainPassText(), &r.log, &stage);
  if (!r.main) {
    r.log = "main pass " + stage + ": " + r.log;
    return;
  }
  if (!r.quad.Create() || !r.table.Create(kTableWidth, kTableHeight, ovgl::TargetFormat::RGBA32F)) {
    r.log = "no quad or pre pass target";
    // Ok() looks at main and the quad but not at the table, so main is dropped to make a missing
    // table count as a failure too.
    r.main = ovgl::ProgramName();
    return;
  }
  // An empty atlas: the header geometry does not depend on the ink.
  r.atlas = ovgl::MakeTexture();
  const std::vector<uint8_t> zeros(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
  ovgl::ScopedPixelStore unpack(1);
  glBindTexture(GL_TEXTURE_2D, r.atlas.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

FaceShaderRig::~FaceShaderRig() = default;

bool FaceShaderRig::Ok() const { return impl_->main && impl_->quad.Valid(); }
const std::string& FaceShaderRig::Log() const { return impl_->log; }

// An empty Picture means failure: the rig is not Ok, a parameter was not accepted, or the tiles or
// the target could not be made.
Picture FaceShaderRig::Render(const Picture& input, const Scene& scene) {
  if (!Ok()) return Picture{};
  Impl& r = *impl_;
  // The effect outlives the call, so values set by an earlier scene would otherwise carry over.
  // Scene parameters are applied last and can override the Inertia set below.
  r.effect.ResetParameters();
  // No body fields run here: the framework's spring sway stays off.
  r.effect.Set("Inertia", 0.0f);
  for (const auto& [name, value] : scene.params)
    if (!r.effect.Set(name, value)) return Picture{};

  // These put the caller's framebuffer, viewport, active unit and program back on every return
  // below, the early ones included.
  ovgl::ScopedFramebufferBinding keepFbo;
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedActiveTexture keepUnit;
  ovgl::ScopedProgram keepProgram;
  r.InkLabels(scene.feed == Feed::Host ? scene.labelInk : 0.0f);
  // Host input and output are rounded to 8 bits; Exact keeps float values, including those outside
  // 0..1.
  const ovgl::TargetFormat format = scene.feed == Feed::Host ? ovgl::TargetFormat::RGBA8 : ovgl::TargetFormat::RGBA32F;
  ovgl::Texture source = ovgl::MakeTexture();
  AllocateTexture(source.Get(), input.width, input.height, format);
  WritePicture(source.Get(), input, format);
  glActiveTexture(fx::Unit(fx::MainUnits::kInput));
  glBindTexture(GL_TEXTURE_2D, source.Get());

  // The pre pass: the clone layout table, given the main pass's size.
  r.Use(r.pre.Get(), scene);
  glBindFramebuffer(GL_FRAMEBUFFER, r.table.Fbo());
  glViewport(0, 0, kTableWidth, kTableHeight);
  // Drawn for every look, before the tiles are built and the main pass runs, since both are given
  // this table.
  r.quad.Draw();

  visagrid::FaceUniformArrays u = r.Faces(scene);
  visagrid::ReachSettings reach;
  // Adding 0.5 before the cast rounds to the nearest look, so 2.9999 gives 3 and not 2.
  reach.look = static_cast<int>(r.effect.Value("Style") + 0.5f);
  reach.width = scene.width;
  reach.height = scene.height;
  reach.pixelScale = scene.pixelScale;
  reach.params = r.effect.ReachParameters();
  // Comes after Faces, so the reach is computed from arrays that already hold the box padding and
  // the card offsets.
  visagrid::ComputeFaceReach(reach, &u);
  const bool eyeClone = reach.look == visagrid::kLookEyeClone;
  if (eyeClone) {
    visagrid::CloneTileSettings tiles;
    tiles.width = scene.width;
    tiles.height = scene.height;
    tiles.pixelScale = scene.pixelScale;
    tiles.clones = r.effect.Value("Clones");
    tiles.lineWidth = r.effect.Value("Line_Width");
    tiles.labelSize = r.effect.Value("Label_Size");
    if (!r.cloneTiles.Build(r.table.ColorTexture(), tiles, u, fx::MainUnits::kEffect2)) return Picture{};
  }
  const GLuint p = r.main.Get();
  // Made current only now, after Build, so the uniforms below land in the main program whatever
  // Build had in use.
  r.Use(p, scene);
  r.cloneTiles.Use(p, fx::MainUnits::kEffect2, fx::MainUnits::kEffect3, eyeClone);
  glUniform4fv(glGetUniformLocation(p, "faceBox"), visagrid::kMaxFaces, u.faceBox.data());
  glUniform4fv(glGetUniformLocation(p, "faceInfo"), visagrid::kMaxFaces, u.faceInfo.data());
  glUniform4fv(glGetUniformLocation(p, "faceEyes"), visagrid::kMaxFaces, u.faceEyes.data());
  glUniform4fv(glGetUniformLocation(p, "faceNM"), visagrid::kMaxFaces, u.faceNM.data());
  glUniform4fv(glGetUniformLocation(p, "labelUV"), visagrid::kMaxFaces, u.labelUV.data());
  glUniform2fv(glGetUniformLocation(p, "cardOff"), visagrid::kMaxFaces, u.cardOff.data());
  glUniform1f(glGetUniformLocation(p, "fontLabels"), u.fontLabels);
  glUniform1i(glGetUniformLocation(p, "faceCount"), u.faceCount);
  glUniform4fv(glGetUniformLocation(p, "faceReach"), visagrid::kMaxFaces, u.faceReach.data());
  glUniform1iv(glGetUniformLocation(p, "faceColumns"), visagrid::kReachBands, u.faceColumns.data());
  glUniform1iv(glGetUniformLocation(p, "faceRows"), visagrid::kReachBands, u.faceRows.data());
  // The reach arrays are uploaded either way; this switch alone differs, so the same scene can be
  // drawn with and without culling and compared.
  glUniform1i(glGetUniformLocation(p, "faceReachOn"), scene.reachCulling ? 1 : 0);
  glUniform1i(glGetUniformLocation(p, "labelTex"), fx::MainUnits::kEffect);
  glUniform1i(glGetUniformLocation(p, "preTex"), fx::MainUnits::kPre);
  glUniform2f(glGetUniformLocation(p, "preTexel"), 1.0f / kTableWidth, 1.0f / kTableHeight);
  glActiveTexture(fx::Unit(fx::MainUnits::kEffect));
  glBindTexture(GL_TEXTURE_2D, r.atlas.Get());
  glActiveTexture(fx::Unit(fx::MainUnits::kPre));
  glBindTexture(GL_TEXTURE_2D, r.table.ColorTexture());

  ovgl::RenderTarget target;
  if (!target.Create(scene.width, scene.height, format)) return Picture{};
  glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
  glViewport(0, 0, scene.width, scene.height);
  const GLfloat clear[4] = {0.f, 0.f, 0.f, 0.f};
  // Pixels that the shader discards read back as transparent black, not as whatever the new
  // target's memory held.
  glClearBufferfv(GL_COLOR, 0, clear);
  r.quad.Draw();
  Picture out = ReadFramebuffer(target.Fbo(), scene.width, scene.height);
  // Nothing of this frame stays bound to the units.
  for (int unit : {fx::MainUnits::kEffect3, fx::MainUnits::kEffect2, fx::MainUnits::kPre, fx::MainUnits::kEffect,
                   fx::MainUnits::kInput}) {
    glActiveTexture(fx::Unit(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return out;
}

// The table as the last Render's pre pass left it, four floats a cell: column x of face row y
// starts at (y * kTableWidth + x) * 4.
std::vector<float> FaceShaderRig::CloneTable() const {
  std::vector<float> table(static_cast<size_t>(kTableWidth) * kTableHeight * 4);
  ovgl::ScopedFramebufferBinding keepFbo;
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->table.Fbo());
  glReadPixels(0, 0, kTableWidth, kTableHeight, GL_RGBA, GL_FLOAT, table.data());
  return table;
}

// Built on the first call and then shared, so the shaders are compiled once per process. Render
// resets the parameters, so users do not disturb each other.
FaceShaderRig& SharedRig() {
  static FaceShaderRig rig;
  return rig;
}

}  // namespace testsupport
