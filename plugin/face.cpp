// Face: construction, GL lifecycle and the per-frame sequence.
#include "plugin/face.h"

#include <cmath>
#include <string>

#include "detector/facedetect.h"
#include "ffgl/host_log.h"
#include "framework/texture_units.h"
#include "labels/font_catalogue.h"
#include "platform/platform.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/face_reach.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"
#include "plugin/core/sync_mode.h"
#include "plugin/core/tracker_update.h"
#include "plugin/face_shader.h"

namespace visagrid {

namespace {

// Label rows go into the atlas through the font catalogue.
class AtlasRowWriter : public LabelRowWriter {
 public:
  // The atlas is borrowed and must outlive the writer, which lives for one SetEffectUniforms call.
  explicit AtlasRowWriter(labels::LabelAtlas* atlas) : atlas_(atlas) {}
  void Create(int width, int rowHeight, int rows) override { atlas_->Create(width, rowHeight, rows); }
  int SetRow(int row, int fontIndex, const std::string& text) override {
    const labels::FontCatalogue& catalogue = labels::GetFontCatalogue();
    // A font index outside the catalogue leaves the row untouched and reports 0.
    if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= catalogue.size()) return 0;
    return static_cast<int>(std::lround(atlas_->SetRow(row, catalogue[static_cast<size_t>(fontIndex)], text)));
  }

 private:
  labels::LabelAtlas* atlas_;
};

// A steady clock keeps the read-out interval in RefreshReadouts unaffected by changes to the
// system time.
double SteadySeconds() { return static_cast<double>(platform::SteadyNanoseconds()) * 1e-9; }

}  // namespace

Face::Face() : params_(AddFaceParameters(*this)), worker_(detection_, facedetect_cnn_in, FaceSyncMode()) {
  SetupBrand("", "", false, 1, 0);
  WaitForPreparedAssets(FaceSyncMode());
  labelAtlas_.SetWaitForRows(FaceSyncMode());
  EnablePre(kEyeClones, kMaxFaces);  // Eye Clone's layout table
  SetupEffect(FaceShaderSource(), true, 6, 2);
  // One program per Style value with the look fixed, without and then with
  // the screen logo, then the same for the frames with no face tracked,
  // then both logo states with Studio 3D (faces or none), all compiled at GL
  // initialisation (on the driver's threads where it can, the general
  // program drawing until each is linked) so that no parameter change waits
  // for a compile.
  // MainVariantIndex names them in this order.
  for (bool noFaces : {false, true})
    for (bool screenLogo : {false, true})
      for (int look = 0; look < kLookCount; ++look)
        AddSpecialisedMain(
            "#define FX_LOOK " + std::to_string(look) + "\n" + (noFaces ? "#define FX_NO_FACES\n" : ""), screenLogo);
  for (bool screenLogo : {false, true})
    for (int look = 0; look < kLookCount; ++look)
      AddSpecialisedMain("#define FX_LOOK " + std::to_string(look) + "\n", screenLogo, true);
}

int Face::MainVariantIndex(int look, bool screenLogo, bool noFaces, bool studio3D) {
  if (studio3D) return 4 * kLookCount + (screenLogo ? kLookCount : 0) + look;
  return (noFaces ? 2 * kLookCount : 0) + (screenLogo ? kLookCount : 0) + look;
}

// Only Eye Clone reads the layout table the pre pass writes.
bool Face::PreRead() const { return static_cast<int>(params_.style.Value() + 0.5f) == kLookEyeClone; }

int Face::EffectMainVariant(bool studio3D) const {
  const int look = static_cast<int>(params_.style.Value() + 0.5f);
  if (look < 0 || look >= kLookCount) return -1;
  return MainVariantIndex(look, ScreenLogoPlaced(), noFacePrograms_ && tracker_.Tracks().empty(), studio3D);
}

// Stopping here ends the thread while every member still exists; members are destroyed only after
// this body.
Face::~Face() { worker_.Stop(); }

ffglqs::FFResult Face::Init() {
  if (Branded::Init() != ffglqs::FF_SUCCESS) return ffglqs::FF_FAIL;
  std::string log;
  if (!capture_.Init(&log)) {
    ffglqs::HostLog(log);
    return ffglqs::FF_FAIL;
  }
  cloneTiles_.Prepare();  // not fatal: Eye Clone then visits every clone
  worker_.Start();  // stops and joins a worker that is still running first
  return ffglqs::FF_SUCCESS;
}

void Face::ReleaseGL() {
  worker_.Stop();
  capture_.Release();
  labelAtlas_.Release();
  cloneTiles_.Release();
  Branded::ReleaseGL();
}

ffglqs::FFResult Face::RenderFrame(const ffgl::ProcessOpenGLRecord* frameData) {
  if (frameData && frameData->numInputTextures >= 1 && frameData->inputTextures &&
      frameData->inputTextures[0]) {
    const ffgl::TextureInfo& t = *frameData->inputTextures[0];
    const CaptureInput input{t.Handle, static_cast<int>(t.Width), static_cast<int>(t.Height),
                             static_cast<int>(t.HardwareWidth), static_cast<int>(t.HardwareHeight)};
    capture_.Step(&detection_, input, static_cast<int>(CurrentViewport().width),
                  static_cast<int>(CurrentViewport().height), params_.detection.Value(), FaceSyncMode(),
                  platform::SteadyNanoseconds());
    TrackerSettings settings;
    settings.strictFaces = params_.strictFaces.On();
    settings.minConfidence = params_.minConfidence.Value();
    settings.maxBoxSize = params_.maxBoxSize.Value();
    settings.smooth = params_.smooth.Value();
    UpdateTracker(&detection_, &tracker_, settings);
    // The variant was chosen before the tracker took this frame's faces.
    ChooseMainVariantAgain();
  }
  return Branded::RenderFrame(frameData);
}

void Face::SetEffectUniforms() {
  const GLuint program = MainProgram();
  FaceUniformArrays u = PackFaceUniforms(tracker_.Tracks(), params_.boxPad.Value());
  const auto texts = labels_.Compose(&tracker_.MutableTracks(), params_.labelMode.Value(), SteadySeconds());
  LabelSettings labelSettings;
  labelSettings.labelMode = params_.labelMode.Value();
  labelSettings.font = params_.font.Value();
  labelSettings.style = params_.style.Value();
  labelSettings.catalogueSize = static_cast<int>(labels::GetFontCatalogue().size());
  labelSettings.namesText = params_.names.Value();
  AtlasRowWriter writer(&labelAtlas_);
  const LabelAtlasChoice atlas = labels_.Finish(texts, labelSettings, &writer, &u);

  CardLayoutSettings cardSettings;
  cardSettings.style = labelSettings.style;
  cardSettings.cardSpacing = params_.cardSpacing.Value();
  cardSettings.cardSize = params_.cardSize.Value();
  cardSettings.cardAspect = params_.cardAspect.Value();
  cardSettings.cardTilt = params_.cardTilt.Value();
  cardSettings.boxPad = params_.boxPad.Value();
  cardSettings.viewportWidth = static_cast<int>(CurrentViewport().width);
  cardSettings.viewportHeight = static_cast<int>(CurrentViewport().height);
  cards_.Apply(tracker_.Tracks(), cardSettings, &u);

  auto location = [program](const char* name) { return glGetUniformLocation(program, name); };
  // The reach is measured in the main pass's own size, with the looks'
  // pixel sizes in output pixels.
  ReachSettings reach;
  reach.look = static_cast<int>(labelSettings.style + 0.5f);
  reach.width = MainPass().width;
  reach.height = MainPass().height;
  reach.pixelScale = MainPass().pixelScale;
  reach.params = ReachParameters();
  ComputeFaceReach(reach, &u);
  glUniform4fv(location("faceBox"), kMaxFaces, u.faceBox.data());
  glUniform4fv(location("faceInfo"), kMaxFaces, u.faceInfo.data());
  glUniform4fv(location("faceEyes"), kMaxFaces, u.faceEyes.data());
  glUniform4fv(location("faceNM"), kMaxFaces, u.faceNM.data());
  glUniform4fv(location("labelUV"), kMaxFaces, u.labelUV.data());
  glUniform2fv(location("cardOff"), kMaxFaces, u.cardOff.data());
  glUniform1i(location("faceCount"), u.faceCount);
  glUniform4fv(location("faceReach"), kMaxFaces, u.faceReach.data());
  glUniform1iv(location("faceColumns"), kReachBands, u.faceColumns.data());
  glUniform1iv(location("faceRows"), kReachBands, u.faceRows.data());
  glUniform1i(location("faceReachOn"), 1);
  UseCloneTiles(program, u);
  glUniform1f(location("fontLabels"), u.fontLabels);
  glUniform1i(location("labelTex"), fx::MainUnits::kEffect);
  glActiveTexture(fx::Unit(fx::MainUnits::kEffect));
  glBindTexture(GL_TEXTURE_2D, atlas.useAtlas ? labelAtlas_.Texture() : 0);
  glActiveTexture(fx::Unit(fx::kRestingUnit));
}

// Eye Clone's clones sorted to the main pass's tiles, from the layout table
// the pre pass has just drawn.
void Face::UseCloneTiles(GLuint program, const FaceUniformArrays& u) {
  const bool eyeClone = PreRead();
  if (eyeClone) {
    CloneTileSettings settings;
    settings.width = MainPass().width;
    settings.height = MainPass().height;
    settings.pixelScale = MainPass().pixelScale;
    settings.clones = params_.clones.Value();
    settings.lineWidth = params_.lineWidth.Value();
    settings.labelSize = params_.labelSize.Value();
    cloneTiles_.Build(PreTexture(), settings, u, fx::MainUnits::kEffect2);
  }
  cloneTiles_.Use(program, fx::MainUnits::kEffect2, fx::MainUnits::kEffect3, eyeClone);
}

void Face::AfterEffectDraw() {
  for (int unit : {fx::MainUnits::kEffect3, fx::MainUnits::kEffect2, fx::MainUnits::kEffect}) {
    glActiveTexture(fx::Unit(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(fx::Unit(fx::kRestingUnit));
}

}  // namespace visagrid
