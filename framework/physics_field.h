// The physics field: per field texel a body velocity from optical flow on
// the soft mask, and the displacement of a damped spring driven by it that
// lags and overshoots like loose clothing. One pass writes both outputs, two
// pairs flipped together, through a framebuffer per pair index; the
// optional inertia low-pass smooths the displacement once per frame for very
// large outputs. A small pass first takes the mask field's largest steps
// per tile, so that the flow window is not summed where its gradients are
// too small for any confidence (a keyed background, a smooth shade), which
// leaves the carried velocity as it is; with the previous frame's largest
// velocity per tile, the neighbour spread is not read where every velocity
// it would read is 0. Cost on the field grid (480 texels along the longer
// side), less where there is no structure to track or no motion to spread.
#pragma once
#include "ffgl/program_cache.h"
#include "framework/gl_pass.h"
#include "gl/joint_framebuffer.h"

namespace fx {

class PhysicsField {
 public:
  // withInertia: the generic-inertia low-pass program as well.
  bool Compile(bool withInertia);
  void Release();

  // Both pairs (and the inertia target when asked), cleared: zero velocity
  // and displacement; the next two frames write zeros.
  bool CreateTargets(Size grid, bool withInertia);
  void ReleaseTargets();
  bool Valid() const {
    return field_.Valid() && velocity_.Valid() && tiles_.Valid() && joint_[0].Valid() && joint_[1].Valid();
  }

  // Both outputs from the current mask field in one pass; timeStep is this
  // frame's.
  void Update(const ovgl::FullscreenQuad& quad, GLuint maskField, Size grid, double timeStep, float inertia);
  // A frame without the update: the field goes back to rest once, and the
  // next update starts with its warm-up, so stale signal is not taken for
  // motion.
  void Pause();
  // The 9-tap low-pass of the displacement into the inertia target.
  void LowPass(const ovgl::FullscreenQuad& quad, float heightOverWidth);

  GLuint Texture() const { return field_.Current().ColorTexture(); }
  GLuint VelocityTexture() const { return velocity_.Current().ColorTexture(); }
  GLuint InertiaTexture() const { return inertia_.ColorTexture(); }

  // The update as two passes of one output each, each computing the whole
  // update: the reference the joint pass is checked against. Off by default.
  void SplitPasses(bool on) { split_ = on; }
  // The flow window summed at every texel, trackable or not, without the
  // tile pass: the reference the skipping is checked against. Off by default.
  void WholeWindows(bool on) { wholeWindows_ = on; }
  // The former tiles, for the benchmark to compare with: 8 x 8 field texels
  // (their pass runs on one thread of the rasteriser), and the window
  // skipped only where the signal is flat. Off by default.
  void FormerTiles(bool on) { formerTiles_ = on; }

 private:
  ffglqs::SharedProgram program_, tilesProgram_, inertiaProgram_;
  TargetPair field_, velocity_;
  ovgl::RenderTarget tiles_;  // one texel per 4 x 4 field texels (8 x 8 when former)
  // joint_[i] writes velocity_.At(i) at location 0 and field_.At(i) at 1.
  ovgl::JointFramebuffer joint_[2];
  ovgl::RenderTarget inertia_;
  int warmUp_ = 2;
  bool split_ = false, wholeWindows_ = false, formerTiles_ = false;
};

}  // namespace fx
