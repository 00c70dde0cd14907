// What the capture costs the host's render thread at each Detection budget
// for a 1920 x 1080 picture, in two frames of one capture cycle:
//   start:     the draw down to the capture size and the read-back queued
//              into the pixel-pack buffer behind a fence (start_ms, the time
//              of the calls: on llvmpipe they include the driver's own
//              drawing and copying, which a GPU queues);
//   hand-off:  the fence found signalled, the buffer mapped, its bytes
//              copied out and handed to the worker, then the tracker's
//              look for new detections, which takes the hand-off's lock
//              right as the woken worker picks the frame up (the reported
//              time; capture_ms is the capture step alone, look_max_ms
//              the longest look for new detections).
// A real detection worker takes each frame (its BGR conversion runs as in
// the plug-in) with a detector that finds nothing, and each cycle starts once
// it has published, so every cycle hands off. Run it once more with
// MALLOC_MMAP_THRESHOLD_=131072 to see an allocator that gives large blocks
// back to the system at every free, as the Windows heap does at these sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl/gl.h"
#include "gl/objects.h"
#include "gl/state.h"
#include "plugin/core/capture_gl.h"
#include "plugin/core/capture_plan.h"
#include "plugin/core/detection_handoff.h"
#include "plugin/core/detection_worker.h"
#include "tools/glcontext/gl_context.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

ovgl::Texture Picture() {
  std::vector<uint8_t> texels(static_cast<size_t>(kWidth) * kHeight * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  ovgl::Texture texture = ovgl::MakeTexture();
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

void BM_CaptureHandOff(benchmark::State& state) {
  const int element = static_cast<int>(state.range(0));
  const double detection = element;  // the parameter's value is the element index
  std::string error;
  auto context = hostgl::Context::Create(&error);
  if (!context) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  ovgl::Texture picture = Picture();
  const visagrid::CaptureInput input{picture.Get(), kWidth, kHeight, kWidth, kHeight};
  visagrid::DetectionHandoff handoff;
  visagrid::DetectionLimiter limiter;
  visagrid::DetectionWorker worker(
      handoff, [](ov::detector::Workspace&, unsigned char*, unsigned char*, int, int, int) -> int* { return nullptr; },
      false, limiter);
  worker.Start();
  visagrid::FrameCapture capture;
  if (!capture.Init(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  int64_t now = 1'000'000'000;
  double startSeconds = 0, captureSeconds = 0, lookMaxSeconds = 0;
  int32_t consumedSeq = 0;
  std::vector<visagrid::DetectionRecord> detections;
  int64_t cycles = 0;
  auto cycle = [&](bool measured) {
    while (handoff.FramePending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    now += 100'000'000;
    const Clock::time_point t0 = Clock::now();
    capture.Step(&handoff, input, kWidth, kHeight, detection, false, now);
    const Clock::time_point t1 = Clock::now();
    glFinish();
    now += 100'000'000;
    const Clock::time_point t2 = Clock::now();
    capture.Step(&handoff, input, kWidth, kHeight, detection, false, now);
    const Clock::time_point t3 = Clock::now();
    handoff.TakeNewDetections(&consumedSeq, &detections);
    const Clock::time_point t4 = Clock::now();
    if (capture.ReadbackInFlight()) state.SkipWithError("the capture did not hand off");
    if (measured) {
      startSeconds += std::chrono::duration<double>(t1 - t0).count();
      captureSeconds += std::chrono::duration<double>(t3 - t2).count();
      lookMaxSeconds = std::max(lookMaxSeconds, std::chrono::duration<double>(t4 - t3).count());
      ++cycles;
    }
    return std::chrono::duration<double>(t4 - t2).count();
  };
  for (int i = 0; i < 3; ++i) cycle(false);  // program, target and buffers made
  for (auto _ : state) state.SetIterationTime(cycle(true));
  const visagrid::CaptureSize size = visagrid::CaptureSizeFor(kWidth, kHeight, detection);
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
  const double perCycle = cycles ? 1e3 / static_cast<double>(cycles) : 0.0;
  state.counters["start_ms"] = startSeconds * perCycle;
  state.counters["capture_ms"] = captureSeconds * perCycle;
  state.counters["look_max_ms"] = 1e3 * lookMaxSeconds;
  state.counters["MB"] = static_cast<double>(size.width) * size.height * 4 / 1e6;
  worker.Stop();
  capture.Release();
}
BENCHMARK(BM_CaptureHandOff)->DenseRange(0, visagrid::kDetectionOptions - 1)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
