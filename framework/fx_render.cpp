// FXBase's per-frame pipeline: settings, then the stages the pass timer
// names (stabilise, fields, pre, main, and blit or debris).
#include <algorithm>
#include <cmath>

#include "framework/debris_materials.h"
#include "framework/fx_base.h"
#include "framework/shader_texts.h"
#include "framework/texture_units.h"

namespace fx {

// Targets are kept while the grid size is unchanged and each field in use is valid. Otherwise the
// set is released and rebuilt as a whole; one failed creation releases the rest, so a frame never
// runs on a partial set.
bool FXBase::EnsureFieldTargets(Size grid) {
  const bool ready = maskField_.Grid() == grid && physics_.Valid() && (!motionFlag_ || motion_.Valid());
  if (ready) return true;
  ReleaseFieldTargets();
  const bool ok = maskField_.CreateTargets(grid) && (!motionFlag_ || motion_.CreateTargets(grid)) &&
                  physics_.CreateTargets(grid, genericInertia_);
  if (!ok) {
    ReleaseFieldTargets();
    return false;
  }
  previousHostTime_ = -1.0;  // the next time step is 1/60 s
  return true;
}

ffglqs::FFResult FXBase::RenderFrame(const ffgl::ProcessOpenGLRecord* frameData) {
  if (!frameData || frameData->numInputTextures < 1 || !frameData->inputTextures || !frameData->inputTextures[0])
    return ffglqs::FF_FAIL;
  const ffgl::TextureInfo& host = *frameData->inputTextures[0];
  const ffgl::Viewport& pluginViewport = CurrentViewport();
  const Size grid = FieldGrid(static_cast<int>(pluginViewport.width), static_cast<int>(pluginViewport.height));
  if (!EnsureFieldTargets(grid)) return ffglqs::FF_FAIL;

  // Settings, viewport and render scale.
  const float scope = params_.scope.Value();
  const float edgeSmooth = params_.edgeSmooth.Value();
  const bool person = scope >= 0.5f, fullFrame = !person;
  MaskSettings mask;
  mask.maskMode = fullFrame ? 2.f : params_.maskSource.Value();
  mask.lumaKey = params_.lumaKey.Value();
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  outputHeight_ = viewport[3];
  perfLog_.BeginFrame();
  const int scaleOption = std::clamp(Nearest(params_.renderScale.Value()), 0, 3);
  const double scale = RenderScale(scaleOption, viewport[2], viewport[3]);
  const Size scaled = ScaledSize(viewport[2], viewport[3], scale);
  inertiaPre_ = genericInertia_ && static_cast<double>(scaled.width) * scaled.height > 4000000.0;
  float maxU = 1.f, maxV = 1.f;
  ffglqs::InputMaxUV(host, &maxU, &maxV);
  // Smoothing strength per frame from the previous frame's time step.
  const float amin = edgeSmooth > 0.001f
                         ? 1.f - std::pow(0.9f * edgeSmooth, static_cast<float>(60.0 * timeStep_))
                         : 1.f;

  // Stabilise stage: the steadied input and the motion reveal field.
  StageMark(Stage::Stab);
  GLuint input = host.Handle;
  const bool motionOn = motionFlag_ && params_.motionMode.Value() > 0.5f && params_.motion.Value() > 0.001f;
  figures_.stabilised = false;
  MotionSettings motion;
  motion.sens = params_.motionSens.Value();
  motion.decay = params_.motionDecay.Value();
  if ((person && edgeSmooth > 0.001f) || motionOn) {
    Size size{std::max(1, static_cast<int>(host.HardwareWidth ? host.HardwareWidth : host.Width)),
              std::max(1, static_cast<int>(host.HardwareHeight ? host.HardwareHeight : host.Height))};
    if (scale < 0.999) size = {std::min(size.width, scaled.width), std::min(size.height, scaled.height)};
    bool restarted = false;
    if (const GLuint steady = maskField_.Stabilise(Quad(), host.Handle, size, amin, &restarted)) {
      input = steady;
      figures_.stabilised = true;
    }
    if (restarted) motion_.RestartReveal();
    if (motionFlag_ && figures_.stabilised)
      motion_.Reveal(Quad(), motionOn, input, maskField_.PreviousStabilised(), maskField_.StabilisedSize(),
                     maskField_.StabiliseWarm(), motion, timeStep_);
    else if (motionFlag_)
      motion_.StopReveal();
  } else {
    maskField_.StopStabilising();
    motion_.StopReveal();
  }

  // Fields stage: the mask, motion and physics fields, each only when
  // something reads it this frame; an unread field rests.
  StageMark(Stage::Fields);
  figures_.debrisRow = DebrisRow(params_.material.Value(), autoMaterial_);
  const bool debrisWanted = figures_.debrisRow >= 0 && params_.debris.Value() > 0.001f && !debris_.Failed();
  // Full Frame keys 1 at every place. One smoothed update then leaves the
  // large blur within 0.115 of 1 everywhere, whatever the field held (a
  // change over 0.35 is taken at once, a smaller one at least as far as
  // smoothstep(0.06, 0.35, change) goes), and the emission test wants it
  // within 0.325 of 0.5: no place can emit.
  const bool debrisCanEmit = !fullFrame;
  const StageReaders readers = ReadersThisFrame(debrisWanted, debrisCanEmit);
  if (readers.mask)
    maskField_.Update(Quad(), input, maxU, maxV, mask, amin);
  else
    maskField_.Pause();
  if (motionFlag_ && readers.motion)
    motion_.Update(Quad(), input, maxU, maxV, grid, motion, timeStep_);
  else if (motionFlag_)
    motion_.Pause();
  timeStep_ = TimeStep(previousHostTime_, HostTime());
  previousHostTime_ = HostTime();
  if (readers.physics)
    physics_.Update(Quad(), maskField_.Texture(), grid, timeStep_, params_.inertia.Value());
  else
    physics_.Pause();
  if (readers.physics && inertiaPre_ && params_.inertia.Value() > 0.f)
    physics_.LowPass(Quad(), static_cast<float>(viewport[3]) / static_cast<float>(std::max(1, viewport[2])));
  figures_.maskRan = readers.mask;
  figures_.motionRan = motionFlag_ && readers.motion;
  figures_.physicsRan = readers.physics;
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

  // The effect's own work after the fields, then the pre stage. The history
  // and state stages never run here, so they take no mark and the pass
  // timer reports 0 for them.
  AfterFields();
  if (preFlag_ && PreRead()) {
    StageMark(Stage::Pre);
    RunPrePass(input, maxU, maxV, scaled);
  }

  // Main stage: the effect, into the host's framebuffer or an offscreen target.
  StageMark(Stage::Main);
  // Resting debris only copies the effect's picture, clamped, through its
  // RGBA8 target: at full scale into an 8-bit host framebuffer, where that
  // target changes no value, the main pass draws it straight, clamped alike.
  // (A scaled pass pays for its own target and copy anyway, and filtering
  // before the clamp is not filtering after it.)
  const bool debrisStraight = debrisWanted && debrisStraightAllowed_ && scale >= 0.999 &&
                              debris_.WillRest(debrisCanEmit, !forceStages_) && DrawBufferKeepsEightBits();
  const Size debrisViewport = debrisWanted && !debrisStraight ? Size{viewport[2], viewport[3]} : Size{};
  const ovgl::RenderTarget* offscreen = ChooseMainTarget(scaled, scale, debrisViewport);
  RunMainPass(input, maxU, maxV, offscreen, debrisStraight);
  if (debrisStraight) debris_.RestWithoutDrawing(timeStep_);
  figures_.debrisStraight = debrisStraight;

  // Blit stage when the main pass drew scaled, debris stage when it drew for the particles.
  if (figures_.mainTarget == MainTarget::Scaled) {
    StageMark(Stage::Blit);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    Blit(*offscreen);
  } else if (figures_.mainTarget == MainTarget::Debris) {
    StageMark(Stage::Debris);
    RunDebris(viewport, debrisCanEmit);
  }
  figures_.debrisSimulated = figures_.mainTarget == MainTarget::Debris && debris_.Simulated();

  figures_.viewport = {viewport[2], viewport[3]};
  figures_.scale = scale;
  figures_.scaled = scaled;
  figures_.grid = grid;
  figures_.pre = preSize_;
  figures_.timeStep = timeStep_;
  PassTimerEndFrame();
  perfLog_.EndFrame(viewport[2], viewport[3], scale);
  return ffglqs::FF_SUCCESS;
}

void FXBase::RunPrePass(GLuint input, float maxU, float maxV, Size scaled) {
  const Size size = PreTargetSize(preFixed_, scaled);
  if (size != preSize_ || !preTarget_.Valid()) {
    preTarget_.Reset();
    preSize_ = Size{};
    const auto format = preFixed_.width > 0 ? ovgl::TargetFormat::RGBA32F : ovgl::TargetFormat::RGBA16F;
    if (!preTarget_.Create(size.width, size.height, format)) return;
    preSize_ = size;
  }
  const GLuint program = preProgram_.Id();
  if (!program) return;
  // ScopedPass keeps the input's and the mask field's units; these are the others.
  ScopedUnits keep({MainUnits::kMotionField, MainUnits::kPhysicsField});
  ScopedPass pass(preTarget_, program);
  SendStandardUniforms(program);
  SendParamUniforms(program);
  const Size grid = maskField_.Grid();
  SetUniform(program, "resolution", static_cast<float>(scaled.width), static_cast<float>(scaled.height));
  SetUniform(program, "fxPixelScale", PixelScale(scaled.height));
  BindSampler(program, "inputTexture", MainUnits::kInput, input);
  SetUniform(program, "maxUV", maxU, maxV);
  BindSampler(program, "maskField", MainUnits::kMaskField, maskField_.Texture());
  SetUniform(program, "fieldTexel", 1.f / static_cast<float>(grid.width), 1.f / static_cast<float>(grid.height));
  // The bar counter as it stands before this frame's main pass.
  SetUniform(program, "beatClock", barCounter_ + BarPhase());
  SetUniform(program, "preTexel", 1.f / static_cast<float>(preSize_.width), 1.f / static_cast<float>(preSize_.height));
  if (motionFlag_) BindSampler(program, "motionField", MainUnits::kMotionField, motion_.Texture());
  BindSampler(program, "physField", MainUnits::kPhysicsField, physics_.Texture());
  Quad().Draw();
}

// figures_.mainTarget must match the returned pointer, because RenderFrame picks the last stage
// from it. Debris comes first, even at full scale; if Prepare gives nothing, the choice falls
// through to scaled or direct drawing.
const ovgl::RenderTarget* FXBase::ChooseMainTarget(Size scaled, double scale, Size debrisViewport) {
  figures_.mainTarget = MainTarget::Host;
  if (debrisViewport.width > 0) {
    if (const ovgl::RenderTarget* target = debris_.Prepare(scaled, debrisViewport)) {
      figures_.mainTarget = MainTarget::Debris;
      return target;
    }
  }
  if (scale >= 0.999) return nullptr;
  // Compiled on first need. A failure is remembered in copyFailed_, so a broken shader is not
  // compiled again every frame, and rendering falls back to the host's full size.
  if (!copyProgram_.Valid() && !copyFailed_ && !copyProgram_.Compile(PassVertexText(), CopyFragmentText()))
    copyFailed_ = true;
  if (copyFailed_) return nullptr;
  const ovgl::RenderTarget* target = scaledMain_.Acquire(scaled.width, scaled.height, ovgl::TargetFormat::RGBA8);
  if (target) figures_.mainTarget = MainTarget::Scaled;
  return target;
}

FXBase::StageReaders FXBase::ReadersThisFrame(bool debrisWanted, bool debrisCanEmit) const {
  StageReaders readers;
  const bool all = forceStages_;
  // Resting debris reads no field.
  readers.debrisFields = debrisWanted && !debris_.WillRest(debrisCanEmit, !all);
  // make3DPM lights the body by its velocity and reliefs it by the mask.
  const bool studio3D = studio3D_ && params_.studio3D.Value() > 0.001f;
  const bool sway = genericInertia_ && params_.inertia.Value() > 0.f;
  readers.physics = all || effectReads_.physics || sway || studio3D || readers.debrisFields;
  readers.mask = all || effectReads_.mask || studio3D || readers.physics;
  readers.motion = all || effectReads_.motion || readers.debrisFields;
  return readers;
}

void FXBase::RunDebris(const GLint viewport[4], bool canEmit) {
  DebrisFrame frame;
  frame.canEmit = canEmit;
  frame.mayRest = !forceStages_;
  frame.physicsField = physics_.Texture();
  frame.maskField = maskField_.Texture();
  frame.useMotion = motionFlag_;
  frame.motionField = motionFlag_ ? motion_.Texture() : maskField_.Texture();
  frame.timeStep = timeStep_;
  frame.row = figures_.debrisRow;
  frame.amount = params_.debris.Value();
  frame.collide = params_.collide.Value();
  frame.ground = params_.ground.Value();
  frame.inertia = params_.inertia.Value();
  for (int i = 0; i < 4; ++i) frame.hostViewport[i] = viewport[i];
  debris_.Run(Quad(), frame);
}

float FXBase::BarClock() {
  const float phase = BarPhase();
  // Bars wrap at 4096, a multiple of any bar period an animation keeps, so
  // the float stays fine-grained (1/2048 bar) however long the show runs.
  if (phase < previousPhase_ - 0.5f) barCounter_ = barCounter_ < 4095.f ? barCounter_ + 1.f : 0.f;
  previousPhase_ = phase;
  return barCounter_ + phase;
}

void FXBase::RunMainPass(GLuint input, float maxU, float maxV, const ovgl::RenderTarget* offscreen,
                         bool clampAsDebris) {
  const GLuint program = MainProgram();
  ovgl::ScopedFramebufferBinding keepFramebuffer;
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedProgram keepProgram;
  ovgl::ScopedActiveTexture keepActive;
  ScopedUnits keep({MainUnits::kInput, MainUnits::kMaskField, MainUnits::kMotionField, MainUnits::kPre,
                    MainUnits::kPhysicsField, MainUnits::kRevealField, MainUnits::kInertiaField});
  if (offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen->Fbo());
    glViewport(0, 0, offscreen->Width(), offscreen->Height());
    const GLfloat transparent[4] = {0.f, 0.f, 0.f, 0.f};
    glClearBufferfv(GL_COLOR, 0, transparent);
  }
  glUseProgram(program);
  const Size grid = maskField_.Grid();
  BindSampler(program, "inputTexture", MainUnits::kInput, input);
  SetUniform(program, "maxUV", maxU, maxV);
  SetUniform(program, "fieldTexel", 1.f / static_cast<float>(grid.width), 1.f / static_cast<float>(grid.height));
  // Without an offscreen target the quick-start layer's resolution, the
  // viewport it was given, stands.
  mainPass_ = offscreen ? MainPassSize{offscreen->Width(), offscreen->Height(), PixelScale(offscreen->Height())}
                        : MainPassSize{static_cast<int>(CurrentViewport().width),
                                       static_cast<int>(CurrentViewport().height), 1.f};
  if (offscreen)
    SetUniform(program, "resolution", static_cast<float>(mainPass_.width), static_cast<float>(mainPass_.height));
  SetUniform(program, "fxPixelScale", mainPass_.pixelScale);
  BindSampler(program, "maskField", MainUnits::kMaskField, maskField_.Texture());
  figures_.beatClock = BarClock();
  SetUniform(program, "beatClock", figures_.beatClock);
  SetUniform(program, "fxClampAsDebris", clampAsDebris ? 1.f : 0.f);
  if (motionFlag_) BindSampler(program, "motionField", MainUnits::kMotionField, motion_.Texture());
  BindSampler(program, "physField", MainUnits::kPhysicsField, physics_.Texture());
  if (genericInertia_) {
    BindSampler(program, "inertiaField", MainUnits::kInertiaField, physics_.InertiaTexture());
    SetUniform(program, "fxInertiaPre", inertiaPre_ ? 1.f : 0.f);
  }
  if (motionFlag_ && motion_.RevealTexture())
    BindSampler(program, "revealField", MainUnits::kRevealField, motion_.RevealTexture());
  if (preFlag_ && preSize_.width > 0) {
    BindSampler(program, "preTex", MainUnits::kPre, preTarget_.ColorTexture());
    SetUniform(program, "preTexel", 1.f / static_cast<float>(preSize_.width),
               1.f / static_cast<float>(preSize_.height));
  }
  glActiveTexture(Unit(MainUnits::kInput));
  if (brandFlag_) SetBrandUniforms(program);
  SetEffectUniforms();
  Quad().Draw();
  AfterEffectDraw();
  if (brandFlag_) AfterBrandDraw();
}

void FXBase::Blit(const ovgl::RenderTarget& source) {
  const GLuint program = copyProgram_.Id();
  ovgl::ScopedProgram keepProgram(program);
  ovgl::ScopedActiveTexture keepActive;
  PassInputs inputs(program, {{"src", source.ColorTexture()}}, 0);
  Quad().Draw();
}

}  // namespace fx
