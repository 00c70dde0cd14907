// Motion: the low-resolution motion history on the field grid that effects,
// the pre pass and the debris emitter read, and the reveal field at input
// resolution that lets the wrapper main show the effect only where the
// picture moves. Both fade at the same speed at any frame rate.
#pragma once
#include "ffgl/program_cache.h"
#include "framework/gl_pass.h"

namespace fx {

struct MotionSettings {
  float sens = 0.6f;
  float decay = 0.92f;  // per 1/60 s
};

// The trail kept per frame: decay^(60 dt), decay limited to 0..0.999.
float DecayPerFrame(float decay, double timeStep);

class MotionField {
 public:
  bool Compile();  // the motion program; the reveal program compiles on first use
  void Release();

  bool CreateTargets(Size grid);  // cleared; the next two frames read no motion
  void ReleaseTargets();

  // The motion pass on the field grid (input as for the mask pass).
  void Update(const ovgl::FullscreenQuad& quad, GLuint input, float maxU, float maxV, Size grid,
              const MotionSettings& settings, double timeStep);

  // A frame without the motion pass: the history is cleared once and the
  // next pass starts with its warm-up, as after CreateTargets.
  void Pause();

  // Reveal, right after the stabilise pass. motionOn as the wrapper reads
  // it; current and previous are the last two stabilised frames.
  void Reveal(const ovgl::FullscreenQuad& quad, bool motionOn, GLuint current, GLuint previous, Size size,
              bool stabiliseWarm, const MotionSettings& settings, double timeStep);
  // When the stabilise pass is not needed, or restarts.
  void StopReveal() { revealWasActive_ = false; }
  void RestartReveal() { revealWarmUp_ = 2; }
  void ReleaseReveal();

  GLuint Texture() const { return motion_.Current().ColorTexture(); }
  bool Valid() const { return motion_.Valid(); }
  // 0 when there is no reveal field to bind.
  GLuint RevealTexture() const { return reveal_.Valid() ? reveal_.Current().ColorTexture() : 0; }

 private:
  ffglqs::SharedProgram motionProgram_, revealProgram_;
  bool revealFailed_ = false;  // not retried until Release
  TargetPair motion_, reveal_;
  int motionWarmUp_ = 2, revealWarmUp_ = 2;
  bool paused_ = false;  // cleared since the last motion pass
  Size revealSize_;
  bool revealWasActive_ = false;
};

}  // namespace fx
