// The GL side of frame capture for detection: draws the input texture down
// to the capture size into an RGBA8 target, reads it back asynchronously
// into a pixel-pack buffer behind a fence, and on a later frame (fence
// polled with a zero timeout) hands the bytes to the detection worker.
// The bytes go from the mapped buffer straight into a vector the worker is
// done with, so a capture neither allocates nor clears 8 MB at the largest
// budget.
// Render thread only, with the host's context current; faceLock is taken
// only inside DetectionHandoff, never around GL calls.
#pragma once
#include <cstdint>
#include <string>

#include "gl/gl.h"
#include "gl/objects.h"
#include "plugin/core/detection_handoff.h"

namespace visagrid {

// The first input texture of a frame, as the host describes it.
struct CaptureInput {
  GLuint texture = 0;
  int width = 0, height = 0;                  // picture
  int allocatedWidth = 0, allocatedHeight = 0;  // texture (may be padded)
};

class FrameCapture {
 public:
  FrameCapture() = default;
  ~FrameCapture();
  FrameCapture(const FrameCapture&) = delete;
  FrameCapture& operator=(const FrameCapture&) = delete;

  // Compiles the downscale program; false with the driver's log on failure.
  bool Init(std::string* log);
  // Frees the program, target, quad, fence and pack buffer (context current).
  void Release();

  // The capture step of one frame. `now` is the steady clock in ns.
  void Step(DetectionHandoff* handoff, const CaptureInput& input, int viewportWidth,
            int viewportHeight, double detection, bool syncMode, int64_t now);

  bool ReadbackInFlight() const { return fence_ != nullptr; }
  // The framebuffer holding the last capture's down-scaled picture.
  GLuint TargetFramebuffer() const { return target_.Fbo(); }

 private:
  bool ReadBackAndHandOff(DetectionHandoff* handoff, GLuint64 timeoutNs);

  ovgl::ProgramName program_;
  ovgl::FullscreenQuad quad_;
  ovgl::RenderTarget target_;
  ovgl::Buffer packBuffer_;
  int64_t packBufferBytes_ = 0;
  GLsync fence_ = nullptr;
  int fenceWidth_ = 0, fenceHeight_ = 0;
  int64_t lastCaptureTime_ = 0;
};

}  // namespace visagrid
