/*
 * Captures a small copy of the input for the detection worker without stalling the render thread.
 * Step asks DecideCaptureAction what to do: it either polls the read-back in flight or draws,
 * reads into packBuffer_ and sets a fence, so a normal capture spans at least two calls. fence_
 * carries the state between them: while it is set, packBuffer_ belongs to that capture and
 * fenceWidth_ and fenceHeight_ give its size. Init must have succeeded before a capture can start.
 */
#include "plugin/core/capture_gl.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "framework/texture_units.h"
#include "gl/objects.h"
#include "gl/state.h"
#include "plugin/core/capture_plan.h"

namespace visagrid {

namespace {
const char* kDownscaleVertex =
    "#version 410 core\n"
    "layout(location = 0) in vec4 vPosition;\n"
    "layout(location = 1) in vec2 vUV;\n"
    "out vec2 uv;\n"
    "void main() { uv = vUV; gl_Position = vPosition; }\n";
const char* kDownscaleFragment =
    "#version 410 core\n"
    "uniform sampler2D inputTexture;\n"
    "uniform vec2 maxUV;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = texture(inputTexture, uv * maxUV); }\n";
// The downscale reads the host's input on the unit the main pass reads it on,
// and leaves that unit active.
constexpr int kInputUnit = fx::MainUnits::kInput;
}  // namespace

FrameCapture::~FrameCapture() {
  // GL names die with their owners; only the fence needs its own delete.
  if (fence_ && !ovgl::NamesLeftInContext()) glDeleteSync(fence_);
}

bool FrameCapture::Init(std::string* log) {
  std::string stage;
  program_ = ovgl::LinkProgram(kDownscaleVertex, kDownscaleFragment, log, &stage);
  return static_cast<bool>(program_);
}

void FrameCapture::Release() {
  program_.Reset();
  quad_.Reset();
  target_.Reset();
  if (fence_) {
    if (!ovgl::NamesLeftInContext()) glDeleteSync(fence_);
    fence_ = nullptr;
  }
  packBuffer_.Reset();
  // A buffer made after Release has no storage yet. Were the old size kept, a capture of the same
  // size would skip glBufferData and read into an empty buffer.
  packBufferBytes_ = 0;
}

void FrameCapture::Step(DetectionHandoff* handoff, const CaptureInput& input, int viewportWidth,
                        int viewportHeight, double detection, bool syncMode, int64_t now) {
  CaptureSituation situation;
  situation.readbackInFlight = fence_ != nullptr;
  situation.workerBusy = handoff->FramePending();
  situation.now = now;
  situation.lastCaptureTime = lastCaptureTime_;
  situation.syncMode = syncMode;
  const CaptureAction action = DecideCaptureAction(situation);
  if (action == CaptureAction::kPollReadback) ReadBackAndHandOff(handoff, 0);
  // A poll ends here even when it succeeds, so the next capture starts on a later Step at the
  // earliest.
  if (action != CaptureAction::kStartCapture || !program_) return;

  const CaptureSize size = CaptureSizeFor(viewportWidth, viewportHeight, detection);
  // The target is rebuilt only when the capture size changes. A failed Create returns before any
  // fence exists, so the next capture tries again.
  if (!target_.Valid() || target_.Width() != size.width || target_.Height() != size.height) {
    target_.Reset();
    if (!target_.Create(size.width, size.height, ovgl::TargetFormat::RGBA8)) return;
  }
  if (!quad_.Valid() && !quad_.Create()) return;
  if (!packBuffer_) packBuffer_ = ovgl::MakeBuffer();
  {
    ovgl::ScopedViewport keepViewport;
    ovgl::ScopedFramebufferBinding keepFramebuffers;
    // Tight rows into our own buffer, whatever row length or skips the host left.
    ovgl::ScopedPixelStore plainTransfer(1);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer_.Get());
    // Four bytes per RGBA pixel, multiplied in 64 bits: 640 x 360 gives 921,600. Storage is
    // allocated again only when this number changes.
    const int64_t bytes = static_cast<int64_t>(size.width) * size.height * 4;
    if (packBufferBytes_ != bytes) {
      glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
      packBufferBytes_ = bytes;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
    glViewport(0, 0, size.width, size.height);
    glUseProgram(program_.Get());
    glActiveTexture(fx::Unit(kInputUnit));
    glBindTexture(GL_TEXTURE_2D, input.texture);
    glUniform1i(glGetUniformLocation(program_.Get(), "inputTexture"), kInputUnit);
    // The shader multiplies uv by this share. With 0.9375, for a picture 1920 wide in a texture
    // 2048 wide, the right edge samples at 0.9375 and the padding stays out.
    const MaxUV maxUV =
        CaptureMaxUV(input.width, input.height, input.allocatedWidth, input.allocatedHeight);
    glUniform2f(glGetUniformLocation(program_.Get(), "maxUV"), maxUV.u, maxUV.v);
    quad_.Draw();
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the call queues
    // a copy instead of waiting for the pixels.
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(fx::Unit(kInputUnit));
    glUseProgram(0);
  }
  // Placed after glReadPixels, so a signalled fence means the pixels have reached the buffer.
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  fenceWidth_ = size.width;
  fenceHeight_ = size.height;
  lastCaptureTime_ = now;

  if (!syncMode) return;
  // On a timeout the fence stays set and a later Step polls it. Otherwise the render thread sleeps
  // in 1 ms steps until the worker publishes.
  if (!ReadBackAndHandOff(handoff, static_cast<GLuint64>(kSyncReadbackTimeoutNs))) return;
  while (handoff->FramePending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Needs a non-null fence_. False means nothing was handed off: after a timeout the fence is kept
// for another try, while a failed wait or mapping drops the capture, its fence already deleted.
bool FrameCapture::ReadBackAndHandOff(DetectionHandoff* handoff, GLuint64 timeoutNs) {
  const GLenum waited = glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs);
  if (waited == GL_TIMEOUT_EXPIRED) return false;
  glDeleteSync(fence_);
  fence_ = nullptr;
  if (waited == GL_WAIT_FAILED) return false;
  const size_t bytes = static_cast<size_t>(fenceWidth_) * static_cast<size_t>(fenceHeight_) * 4;
  std::vector<uint8_t> pixels = handoff->TakeSpareBytes();
  ovgl::ScopedBufferBinding keepPackBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer_.Get());
  const auto* mapped = static_cast<const uint8_t*>(
      glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT));
  if (!mapped) return false;
  // One copy into capacity the vector already has: no zero fill, and no
  // allocation once the vectors going round have grown to this size.
  pixels.assign(mapped, mapped + bytes);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  handoff->HandOff(std::move(pixels), fenceWidth_, fenceHeight_);
  return true;
}

}  // namespace visagrid
