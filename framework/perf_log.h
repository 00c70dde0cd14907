// The optional measuring aids of the pipeline, both off by default and
// switched on from outside the host:
//  - the performance log: FX_PERF, or a "perf_on" file in one of the maker's
//    per-user folders (looked for every 3 s, by the log's writer), makes each instance append one
//    line every 5 s to "perf.log" with its size, scale, frame rate and GPU
//    and CPU time per frame; FX_PERF makes the first per-user folder when it
//    is missing, and the host log is told where the lines go;
//  - the pass timer: FX_PASS_TIMES, read once, writes the GPU time of each
//    pipeline stage, averaged over 30 frames, to the standard error stream.
// GPU results are read only once they are available, so neither ever makes
// the render wait for the GPU, and the log's lines are written by a
// background writer (a bounded queue: lines are dropped, and counted, when
// it is full), so a slow disk or a perf.log FIFO nobody reads never makes it
// wait for a file; the writer also looks for the marker and makes the folder,
// and the frames take what it found from a published result, so no frame
// waits for a stat either. Render thread only, but for the writer.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gl/objects.h"
#include "platform/background_queue.h"

namespace fx {

// Seconds from a monotonic clock; tests hand in their own.
using SecondsClock = std::function<double()>;
double SteadySeconds();

// The pipeline's stages, in order, as the pass timer names them.
enum class Stage { Stab, Fields, Hist, Pre, State, Main, Blit, Debris };
constexpr int kStageCount = 8;

// Pass timer, process-wide: the on flag is read from FX_PASS_TIMES the
// first time it is asked.
bool PassTimerOn();
void PassTimerMark(Stage stage);
void PassTimerEndFrame();

// One line of the log, without the date: everything after "%s  ".
std::string PerfLogLine(const std::string& pluginName, int width, int height, double scale, double fps,
                        double gpuAverage, double gpuMax, double cpuAverage, double cpuMax);

// Lines (and switch look-ups) the writer's full queue refused, for the
// whole process.
uint64_t PerfLogLinesDropped();

// The log's writer, for tests that hold it back.
platform::BackgroundQueue& PerfLogWriter();

class PerfLog {
 public:
  explicit PerfLog(SecondsClock clock = SteadySeconds) : clock_(std::move(clock)) {}
  void SetClock(SecondsClock clock) { clock_ = std::move(clock); }

  // Right after the frame has read the GL viewport.
  void BeginFrame();
  // At the end of a frame that drew; writes the line when it is due.
  void EndFrame(int width, int height, double scale);
  // Deletes the queries (GL release); the window and switch state stay.
  void ReleaseGL();

  bool Active() const { return active_; }
  const std::string& Folder() const { return folder_; }

 private:
  static constexpr int kPairs = 4;
  void ReadFinishedPairs();
  void StartWindow(double now);
  // Applies the writer's latest finding of the switch, when there is a new one.
  void TakeFinding(double now);

  SecondsClock clock_;
  bool active_ = false;
  bool queriesCreated_ = false;
  std::array<ovgl::Query, kPairs> startQuery_, endQuery_;
  std::array<bool, kPairs> pending_{};
  int slot_ = 0;
  uint64_t seenGeneration_ = 0;
  double nextWrite_ = 0.0, windowStart_ = 0.0, frameStart_ = 0.0;
  double cpuTotal_ = 0.0, cpuMax_ = 0.0, gpuTotal_ = 0.0, gpuMax_ = 0.0;
  int frames_ = 0, gpuSamples_ = 0;
  std::string folder_;
  // Held from the first frame to the end of the instance, so the
  // writer's last line is written before the instance goes.
  std::optional<platform::BackgroundQueue::Use> writer_;
};

}  // namespace fx
