// The mask field: the person (keyed by alpha, by luma, or the whole frame)
// on the field grid (480 texels along the longer side), with a small and a
// large blur and the picture's brightness, smoothed over time so a
// flickering key does not make the effect shimmer. Also the stabilise pass
// that steadies a keyed input before anything reads it. Costs: 4 input taps
// per field texel, 9 + 15 taps per blur direction (one in Full Frame, where
// the mask and its blurs are 1), one full-resolution pass when stabilising.
#pragma once
#include "ffgl/program_cache.h"
#include "framework/gl_pass.h"
#include "gl/objects.h"

namespace fx {

struct MaskSettings {
  float maskMode = 2.f;  // 0 alpha, 1 luma key, 2 full frame
  float lumaKey = 0.12f;
};

class MaskField {
 public:
  // Pass programs; false when any fails (the host log has why).
  bool Compile();
  void Release();  // programs and targets

  // Creates the work targets and the field pair at the grid size; the next
  // two frames take the field unsmoothed.
  bool CreateTargets(Size grid);
  void ReleaseTargets();

  // Stabilise pass into the stabilised pair when needed. size is the
  // stabilised size. Returns the stabilised texture to use as input, or 0
  // when the pass did not run. Sets reveal warm-up when the pair restarts.
  GLuint Stabilise(const ovgl::FullscreenQuad& quad, GLuint input, Size size, float amin, bool* restarted);
  void StopStabilising() { stabiliseActive_ = false; }
  bool StabiliseActive() const { return stabiliseActive_; }
  Size StabilisedSize() const { return stabilisedSize_; }
  // After a stabilise pass: the frame before the current one, and whether
  // the pair is past its warm-up.
  GLuint PreviousStabilised() const { return stabilised_.Next().ColorTexture(); }
  bool StabiliseWarm() const { return stabiliseWarmUp_ <= 0; }

  // Mask, two blurs and temporal smoothing; amin is the smoothing strength
  // (1 for none).
  void Update(const ovgl::FullscreenQuad& quad, GLuint input, float maxU, float maxV, const MaskSettings& settings,
              float amin);

  // A frame without the update: the field is cleared once, and the next
  // update takes the mask unsmoothed, as after CreateTargets.
  void Pause();

  GLuint Texture() const { return field_.Current().ColorTexture(); }
  Size Grid() const { return grid_; }
  // The blurs summed in Full Frame too: the reference their shortcut there
  // is checked against. Off by default.
  void BlurOnes(bool on) { blurOnes_ = on; }

 private:
  ffglqs::SharedProgram maskProgram_, blurProgram_, blurOnesProgram_, smoothProgram_, stabiliseProgram_;
  ovgl::RenderTarget workA_, workB_;
  TargetPair field_;
  int fieldWarmUp_ = 2;
  bool paused_ = false;  // cleared since the last update
  bool blurOnes_ = false;
  Size grid_;
  TargetPair stabilised_;
  Size stabilisedSize_;
  int stabiliseWarmUp_ = 2;
  bool stabiliseActive_ = false;
};

}  // namespace fx
