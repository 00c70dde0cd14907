// FXBase: the maker's effect framework on top of the quick-start layer.
// An effect hands it one fragment source with an ordinary main(); the
// framework adds its 15 parameters, assembles the shader (safe maths, common
// library, wrapper main) and runs every frame through a fixed pipeline:
// fields on a grid of 480 texels along the longer side, the optional pre
// pass, the main pass into the host framebuffer or a scaled offscreen
// target, and the up-scaling blit or the debris particles.
// Everything runs on the host's render thread; fields cost a fixed amount
// whatever the output size.
#pragma once
#include <algorithm>
#include <string>

#include "ffgl/program_cache.h"
#include "ffgl/quickstart.h"
#include "framework/debris.h"
#include "framework/field_readers.h"
#include "framework/gl_pass.h"
#include "framework/mask_field.h"
#include "framework/motion_field.h"
#include "framework/perf_log.h"
#include "framework/physics_field.h"
#include "framework/pipeline_math.h"
#include "framework/target_pool.h"
#include "gl/objects.h"

namespace fx {

// Where the last main pass drew.
enum class MainTarget { None, Host, Scaled, Debris };

// What the last frame decided, for tests and the performance log.
struct FrameFigures {
  Size viewport;       // GL viewport at the start of the frame
  double scale = 1.0;  // render scale
  Size scaled;         // sw, sh
  Size grid;           // field grid
  Size pre;            // pre target size (0 when none)
  double timeStep = 1.0 / 60.0;
  float beatClock = 0.f;
  bool stabilised = false;
  int debrisRow = -1;  // material row asked for (-1 for none)
  MainTarget mainTarget = MainTarget::None;
  // The field stages that ran (a stage nobody reads rests), and whether
  // debris simulated and drew its pieces rather than resting.
  bool maskRan = false, motionRan = false, physicsRan = false;
  bool debrisSimulated = false;
  // Debris rested and the main pass drew as it draws without debris.
  bool debrisStraight = false;
};

class FXBase : public ffglqs::Effect {
 public:
  FXBase() = default;
  ~FXBase() override;

  // ---- set-up, read back (fixed after construction) ----
  bool BrandFlag() const { return brandFlag_; }
  bool MotionFlag() const { return motionFlag_; }
  bool GenericInertiaFlag() const { return genericInertia_; }
  bool Studio3DFlag() const { return studio3D_; }
  bool PreFlag() const { return preFlag_; }
  int AutoMaterial() const { return autoMaterial_; }
  const std::string& MainText() const { return FragmentShaderText(); }
  const std::string& PreText() const { return preText_; }

  const FrameFigures& LastFrame() const { return figures_; }
  GLuint MaskFieldTexture() const { return maskField_.Texture(); }
  GLuint MotionFieldTexture() const { return motion_.Texture(); }
  GLuint RevealFieldTexture() const { return motion_.RevealTexture(); }
  GLuint PhysicsFieldTexture() const { return physics_.Texture(); }
  GLuint PhysicsVelocityTexture() const { return physics_.VelocityTexture(); }
  GLuint PreTexture() const { return preTarget_.ColorTexture(); }
  const Debris& DebrisParticles() const { return debris_; }
  // The performance log's clock (a steady clock unless a test sets one).
  void SetMeasureClock(SecondsClock clock) { perfLog_.SetClock(std::move(clock)); }
  const PerfLog& Performance() const { return perfLog_; }
  // The main pass being drawn (valid in SetEffectUniforms): its size in
  // pixels, which Render Scale or an offscreen target may make other than
  // the host viewport's, and its pixels per output pixel.
  struct MainPassSize {
    int width = 0, height = 0;
    float pixelScale = 1.f;
  };
  const MainPassSize& MainPass() const { return mainPass_; }
  // Every stage and every debris pass on every frame, read or not: the
  // reference the resting stages are checked against. Off by default.
  void ForceEveryStage(bool on) { forceStages_ = on; }
  // The physics update as two passes of one output each: the reference the
  // one-pass update is checked against. Off by default.
  void SplitPhysicsPasses(bool on) { physics_.SplitPasses(on); }
  // Resting debris lets the main pass draw straight where that keeps the
  // picture; off, its resting pass draws every such frame (the reference
  // the straight frames are checked against). On by default.
  void DrawRestingDebrisStraight(bool on) { debrisStraightAllowed_ = on; }
  // The physics flow window summed at every texel, trackable or not: the
  // reference the skipping is checked against. Off by default.
  void WholePhysicsWindows(bool on) { physics_.WholeWindows(on); }
  // The former physics tiles (8 x 8, flat windows skipped only), for the
  // benchmark to compare with. Off by default.
  void FormerPhysicsTiles(bool on) { physics_.FormerTiles(on); }
  // The mask field's blurs summed in Full Frame too, where they are 1: the
  // reference their shortcut is checked against. Off by default.
  void BlurFullFrameMask(bool on) { maskField_.BlurOnes(on); }

 protected:
  // Called once, last, from the effect's constructor.
  void SetupEffect(const std::string& fragmentSource, bool studio3D, int autoMaterial, int scopePreset);
  // After SetupEffect: a main program of the same source with `defines`
  // ahead of it and motion reveal compiled out, Studio 3D compiled in only
  // with studio3D and the screen logo only with screenLogo, drawn on the
  // frames where motion reveal is off and EffectMainVariant() names it.
  // Returns the index EffectMainVariant() names it by.
  int AddSpecialisedMain(const std::string& defines, bool screenLogo, bool studio3D = false);
  // The specialised main program this frame's parameters allow, or -1;
  // studio3D: Studio 3D draws on this frame.
  virtual int EffectMainVariant(bool studio3D) const {
    (void)studio3D;
    return -1;
  }
  // Whether this frame's main pass reads the pre table; the pre pass rests
  // otherwise and runs again, before the main pass, on the first frame that does.
  virtual bool PreRead() const { return true; }
  // Before SetupEffect: the effect defines vec4 fxPre(vec2 uv), evaluated
  // once per frame into a small target (fixed size when fixedWidth > 0).
  void EnablePre(int fixedWidth, int fixedHeight);
  // Set by the brand layer before SetupEffect.
  void SetBrandFlag() { brandFlag_ = true; }

  // ---- SDK hooks ----
  ffglqs::FFResult Init() override;
  ffglqs::FFResult Render(const ffgl::ProcessOpenGLRecord* record) final { return RenderFrame(record); }
  void Clean() final { ReleaseGL(); }

  // The per-frame pipeline; effects override to do their own work first.
  virtual ffglqs::FFResult RenderFrame(const ffgl::ProcessOpenGLRecord* frameData);
  // Frees every program and target; effects release theirs first, then call this.
  virtual void ReleaseGL();

  // ---- hooks for subclasses, empty here ----
  virtual void SetEffectUniforms() {}             // main pass, just before the draw
  virtual void AfterEffectDraw() {}               // main pass, right after the draw
  virtual void AfterFields() {}                   // after the field stage
  virtual void SetBrandUniforms(GLuint programId) { (void)programId; }  // brand flag only
  virtual void AfterBrandDraw() {}                // brand flag only

  // Stage marks of the pass timer.
  void StageMark(Stage stage) { PassTimerMark(stage); }

 private:
  bool EnsureFieldTargets(Size grid);
  // Which stages something reads this frame.
  struct StageReaders {
    bool mask = false, motion = false, physics = false, debrisFields = false;
  };
  StageReaders ReadersThisFrame(bool debrisWanted, bool debrisCanEmit) const;
  void ReleaseFieldTargets();
  void RunPrePass(GLuint input, float maxU, float maxV, Size scaled);
  // debrisViewport: the host viewport's size when debris is wanted, else empty.
  const ovgl::RenderTarget* ChooseMainTarget(Size scaled, double scale, Size debrisViewport);
  void RunDebris(const GLint viewport[4], bool canEmit);
  // clampAsDebris: clamp the result as resting debris would.
  void RunMainPass(GLuint input, float maxU, float maxV, const ovgl::RenderTarget* offscreen, bool clampAsDebris);
  int ChooseMainVariant() const override;
  void Blit(const ovgl::RenderTarget& source);
  // Pass pixels per output pixel for a pass drawn passHeight rows high, so
  // the looks' sizes in pixels stay output pixels at any Render Scale.
  float PixelScale(int passHeight) const {
    return static_cast<float>(passHeight) / static_cast<float>(std::max(1, outputHeight_));
  }
  float BarClock();

  // The framework's parameters; the motion ones only with the motion flag.
  struct Params {
    ffglqs::OptionParam motionMode;
    ffglqs::RangeParam motion, motionSens, motionDecay;
    ffglqs::RangeParam debris, collide, ground;
    ffglqs::OptionParam material;
    ffglqs::RangeParam edgeSmooth, inertia;
    ffglqs::RangeParam studio3D;  // with the Studio 3D flag only
    ffglqs::OptionParam scope, maskSource;
    ffglqs::RangeParam lumaKey;
    ffglqs::OptionParam renderScale;
  };

  // set-up
  Params params_;
  bool brandFlag_ = false, motionFlag_ = false, genericInertia_ = false, studio3D_ = false;
  bool preFlag_ = false;
  FieldReads effectReads_;  // the fields the effect's own source reads
  bool forceStages_ = false;
  bool debrisStraightAllowed_ = true;
  Size preFixed_;
  int autoMaterial_ = 0;
  std::string preText_;
  std::string effectSource_;   // as handed to SetupEffect, for the specialised programs

  // programs
  ffglqs::SharedProgram preProgram_, copyProgram_;
  bool copyFailed_ = false;  // not retried until ReleaseGL

  // fields
  MaskField maskField_;
  MotionField motion_;
  PhysicsField physics_;

  // pre pass and offscreen main targets
  ovgl::RenderTarget preTarget_;
  Size preSize_;
  PoolHandle scaledMain_;
  Debris debris_;

  // clocks
  double timeStep_ = 1.0 / 60.0;
  double previousHostTime_ = -1.0;
  float barCounter_ = 0.f, previousPhase_ = 0.f;
  int outputHeight_ = 1;  // the host viewport's height this frame
  MainPassSize mainPass_;
  bool inertiaPre_ = false;

  PerfLog perfLog_;
  FrameFigures figures_;
};

}  // namespace fx
