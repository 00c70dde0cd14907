/*
 * Keeps two fading trails of movement, each in a pair of targets where a pass reads the current
 * half, writes the other and flips. Update adds to the one on the field grid from the input
 * picture; Reveal adds to the larger one by comparing two successive stabilised frames. Both turn
 * the decay setting into a per-frame factor from the time step, and both hold back their history
 * by a warm-up count after a restart.
 */
#include "framework/motion_field.h"

#include <algorithm>
#include <cmath>

#include "framework/shader_texts.h"

namespace fx {

float DecayPerFrame(float decay, double timeStep) {
  // With decay 0.92, one frame of 1/30 s keeps 0.92^2 = 0.8464, the same as two frames of 1/60 s.
  // The upper limit makes sure a trail fades whenever time passes.
  return std::pow(std::clamp(decay, 0.f, 0.999f), static_cast<float>(60.0 * timeStep));
}

bool MotionField::Compile() { return motionProgram_.Compile(PassVertexText(), MotionFragmentText()); }

void MotionField::Release() {
  motionProgram_.Reset();
  revealProgram_.Reset();
  revealFailed_ = false;
  ReleaseTargets();
  ReleaseReveal();
  revealWasActive_ = false;
}

bool MotionField::CreateTargets(Size grid) {
  if (!motion_.Create(grid, ovgl::TargetFormat::RGBA16F)) return false;
  motion_.Clear();
  motionWarmUp_ = 2;
  // The history was just cleared, so a Pause before the first Update has nothing to do.
  paused_ = true;
  return true;
}

void MotionField::Pause() {
  if (paused_ || !motion_.Valid()) return;
  motion_.Clear();
  motionWarmUp_ = 2;
  paused_ = true;
}

void MotionField::ReleaseTargets() {
  motion_.Reset();
  motionWarmUp_ = 2;
}

void MotionField::ReleaseReveal() {
  reveal_.Reset();
  revealSize_ = Size{};
}

void MotionField::Update(const ovgl::FullscreenQuad& quad, GLuint input, float maxU, float maxV, Size grid,
                         const MotionSettings& settings, double timeStep) {
  const GLuint program = motionProgram_.Id();
  if (!program || !motion_.Valid()) return;
  {
    ScopedPass pass(motion_.Next(), program);
    PassInputs inputs(program, {{"inputTexture", input}, {"prevTex", motion_.Current().ColorTexture()}});
    SetUniform(program, "maxUV", maxU, maxV);
    SetUniform(program, "fieldTexel", 1.f / static_cast<float>(grid.width), 1.f / static_cast<float>(grid.height));
    SetUniform(program, "sens", settings.sens);
    SetUniform(program, "decay", DecayPerFrame(settings.decay, timeStep));
    SetUniform(program, "warm", motionWarmUp_ <= 0 ? 1.f : 0.f);
    quad.Draw();
  }
  motion_.Flip();
  if (motionWarmUp_ > 0) --motionWarmUp_;
  paused_ = false;
}

void MotionField::Reveal(const ovgl::FullscreenQuad& quad, bool motionOn, GLuint current, GLuint previous,
                         Size size, bool stabiliseWarm, const MotionSettings& settings, double timeStep) {
  if (motionOn && !revealWasActive_) revealWarmUp_ = 2;  // a cut as motion turns on is not motion
  // Stored before the early return, so a frame with motion off is remembered and turning it on
  // again restarts the warm-up.
  revealWasActive_ = motionOn;
  if (!motionOn) return;
  if (!revealProgram_.Valid() && !revealFailed_ && !revealProgram_.Compile(PassVertexText(), RevealFragmentText()))
    revealFailed_ = true;
  // A failed compile is remembered, as trying again each frame would stall the render; Release
  // lifts it.
  if (revealFailed_) return;
  if (size != revealSize_ || !reveal_.Valid()) {
    ReleaseReveal();
    // On failure the size is reset too, and RevealTexture gives 0 for want of a valid pair.
    if (!reveal_.Create(size, ovgl::TargetFormat::RGBA8)) {
      ReleaseReveal();
      return;
    }
    reveal_.Clear();  // the trail starts empty
    revealSize_ = size;
    revealWarmUp_ = 2;
  }
  const GLuint program = revealProgram_.Id();
  {
    ScopedPass pass(reveal_.Next(), program);
    PassInputs inputs(program,
                      {{"curTex", current}, {"prevTex", previous}, {"histTex", reveal_.Current().ColorTexture()}});
    SetUniform(program, "texel", 1.f / static_cast<float>(size.width), 1.f / static_cast<float>(size.height));
    // More sensitivity means a lower threshold: 0.14 at sens 0, 0.074 at 0.6 and 0.03 at 1.
    SetUniform(program, "thr", 0.14f - 0.11f * settings.sens);
    SetUniform(program, "decay", DecayPerFrame(settings.decay, timeStep));
    // Two histories must be ready: this trail, and the stabilised pair that previous comes from.
    // Either one still warming up holds warm at 0.
    SetUniform(program, "warm", revealWarmUp_ <= 0 && stabiliseWarm ? 1.f : 0.f);
    quad.Draw();
  }
  reveal_.Flip();
  if (revealWarmUp_ > 0) --revealWarmUp_;
}

}  // namespace fx
