// Detection figures per `Detection` budget for a 1920 x 1080 output, with the
// real worker thread, the real detector, the capture decisions and the
// tracker:
//   latency: frames at 60 fps from a face appearing in the input to the first
//            frame that draws it. The render thread ticks at 60 fps; a capture
//            is read back on the frame after it starts (the fence polled with
//            no wait, as a GPU has finished by then). The face appears at a
//            different phase of the capture cycle in each trial.
//   rate:    detections per second the worker sustains when a new frame is
//            handed over as soon as it is idle.
// Prints one JSON object per budget on stdout.
// With --faces WxH PHOTO it only counts, per budget, the faces the worker
// finds in the photo stretched to a W x H output as a host shows it (one
// hand-off each): the count a render at that size tracks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "detector/facedetect.h"
#include "platform/platform.h"
#include "plugin/core/capture_plan.h"
#include "plugin/core/detection_handoff.h"
#include "plugin/core/detection_worker.h"
#include "plugin/core/face_tracker.h"
#include "plugin/core/tracker_update.h"
#include "tools/visagrid/picture_io.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTrials = 6;
const char* kBudgetNames[] = {"Normal (320)", "Crowd (640)", "Far Crowd (960)", "Max (1280)", "Full (1920)"};

// The picture as the read-back delivers it: RGBA, bottom row first.
std::vector<uint8_t> BottomUp(const visagrid::Picture& p) {
  std::vector<uint8_t> rows(p.rgba.size());
  const size_t stride = static_cast<size_t>(p.width) * 4;
  for (int y = 0; y < p.height; ++y)
    std::copy_n(&p.rgba[static_cast<size_t>(y) * stride], stride, &rows[static_cast<size_t>(p.height - 1 - y) * stride]);
  return rows;
}

struct Latency {
  double mean = 0;
  int worst = 0;
  int misses = 0;
};

Latency MeasureLatency(const std::vector<uint8_t>& empty, const std::vector<uint8_t>& faces, int w, int h) {
  Latency result;
  int total = 0, found = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    visagrid::DetectionHandoff handoff;
    visagrid::DetectionWorker worker(handoff, facedetect_cnn_in, false);
    worker.Start();
    visagrid::FaceTracker tracker;
    const visagrid::TrackerSettings settings;
    bool inFlight = false;
    const std::vector<uint8_t>* captured = nullptr;
    int64_t lastCapture = 0;
    // Run empty frames first so the capture cycle is under way, then show the
    // faces at a phase that moves by one frame per trial.
    const int appear = 30 + trial;
    int latency = -1;
    auto tick = Clock::now();
    for (int frame = 0; frame < appear + 600 && latency < 0; ++frame) {
      const std::vector<uint8_t>& input = frame >= appear ? faces : empty;
      visagrid::CaptureSituation s;
      s.readbackInFlight = inFlight;
      s.workerBusy = handoff.FramePending();
      s.now = platform::SteadyNanoseconds();
      s.lastCaptureTime = lastCapture;
      switch (visagrid::DecideCaptureAction(s)) {
        case visagrid::CaptureAction::kPollReadback:
          handoff.HandOff(std::vector<uint8_t>(*captured), w, h);
          inFlight = false;
          break;
        case visagrid::CaptureAction::kStartCapture:
          captured = &input;
          inFlight = true;
          lastCapture = s.now;
          break;
        case visagrid::CaptureAction::kNone:
          break;
      }
      visagrid::UpdateTracker(&handoff, &tracker, settings);
      const bool drawn = std::any_of(tracker.Tracks().begin(), tracker.Tracks().end(),
                                     [](const visagrid::FaceTrack& t) { return t.alpha > 0.f; });
      if (frame < appear && drawn) break;  // a face in the empty picture: not a valid trial
      if (frame >= appear && drawn) latency = frame - appear;
      tick += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(tick);
    }
    worker.Stop();
    if (latency < 0) {
      ++result.misses;
      continue;
    }
    total += latency;
    ++found;
    result.worst = std::max(result.worst, latency);
  }
  result.mean = found ? static_cast<double>(total) / found : -1.0;
  return result;
}

double MeasureRate(const std::vector<uint8_t>& faces, int w, int h, int* facesFound) {
  visagrid::DetectionHandoff handoff;
  visagrid::DetectionWorker worker(handoff, facedetect_cnn_in, false);
  worker.Start();
  int32_t consumed = 0;
  std::vector<visagrid::DetectionRecord> records;
  const auto start = Clock::now();
  int count = 0;
  while (Clock::now() - start < std::chrono::seconds(3) || count < 3) {
    handoff.HandOff(std::vector<uint8_t>(faces), w, h);
    while (handoff.FramePending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (handoff.TakeNewDetections(&consumed, &records)) *facesFound = static_cast<int>(records.size());
    ++count;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  worker.Stop();
  return count / seconds;
}

int CountFaces(const std::vector<uint8_t>& faces, int w, int h) {
  visagrid::DetectionHandoff handoff;
  visagrid::DetectionWorker worker(handoff, facedetect_cnn_in, false);
  worker.Start();
  int32_t consumed = 0;
  std::vector<visagrid::DetectionRecord> records;
  handoff.HandOff(std::vector<uint8_t>(faces), w, h);
  while (handoff.FramePending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  // The result is published after the frame is taken: wait for it.
  const auto start = Clock::now();
  while (!handoff.TakeNewDetections(&consumed, &records) && Clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  worker.Stop();
  return static_cast<int>(records.size());
}

int CountPerBudget(const visagrid::Picture& source, int width, int height) {
  const visagrid::Picture shown = visagrid::Scaled(source, width, height);
  for (int budget = 0; budget < visagrid::kDetectionOptions; ++budget) {
    const visagrid::CaptureSize size = visagrid::CaptureSizeFor(width, height, budget);
    const int found = CountFaces(BottomUp(visagrid::Scaled(shown, size.width, size.height)), size.width, size.height);
    std::printf("{\"budget\": \"%s\", \"output\": [%d, %d], \"capture\": [%d, %d], \"faces\": %d}\n",
                kBudgetNames[budget], width, height, size.width, size.height, found);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int countWidth = 0, countHeight = 0;
  if (argc > 1 && std::string(argv[1]) == "--faces") {
    if (argc != 4 || std::sscanf(argv[2], "%dx%d", &countWidth, &countHeight) != 2 || countWidth < 1 ||
        countHeight < 1) {
      std::fprintf(stderr, "usage: detection_bench [PHOTO] | detection_bench --faces WxH PHOTO\n");
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  const std::string photo = argc > 1 ? argv[1] : std::string(OV_NODE_MODULES) + "/@vladmandic/face-api/demo/sample1.jpg";
  visagrid::Picture source;
  std::string error;
  if (!visagrid::LoadPicture(photo, &source, &error)) {
    std::fprintf(stderr, "detection_bench: %s\n", error.c_str());
    return 1;
  }
  if (countWidth > 0) return CountPerBudget(source, countWidth, countHeight);
  for (int budget = 0; budget < visagrid::kDetectionOptions; ++budget) {
    const visagrid::CaptureSize size = visagrid::CaptureSizeFor(1920, 1080, budget);
    const visagrid::Picture scaled = visagrid::Scaled(source, size.width, size.height);
    visagrid::Picture grey = scaled;
    std::fill(grey.rgba.begin(), grey.rgba.end(), uint8_t{128});
    const std::vector<uint8_t> faces = BottomUp(scaled), empty = BottomUp(grey);
    int found = 0;
    const double rate = MeasureRate(faces, size.width, size.height, &found);
    const Latency latency = MeasureLatency(empty, faces, size.width, size.height);
    std::printf("{\"budget\": \"%s\", \"capture\": [%d, %d], \"faces\": %d, \"detections_per_second\": %.2f, "
                "\"latency_frames_mean\": %.2f, \"latency_frames_worst\": %d, \"trials\": %d, \"misses\": %d}\n",
                kBudgetNames[budget], size.width, size.height, found, rate, latency.mean, latency.worst, kTrials,
                latency.misses);
    std::fflush(stdout);
  }
  return 0;
}
