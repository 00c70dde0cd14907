#include "tools/visagrid/soak_growth.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace visagrid {
namespace {

double Mb(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double Kb(int64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

// Indices of the first sample of the kind at or after warm-up (frame 0, the
// very start, never counts) and of the last one; -1 when there is none.
// During shows the first is the first at the size of the last. With
// unresized, releases after a show resized while it drew do not count.
std::pair<int, int> Span(const std::vector<MemorySample>& samples, bool live, int warmup, bool unresized = false) {
  auto counts = [&](const MemorySample& s) { return s.live == live && !(unresized && s.resizedInShow); };
  int last = -1;
  for (size_t i = 0; i < samples.size(); ++i)
    if (counts(samples[i])) last = static_cast<int>(i);
  if (last < 0) return {-1, -1};
  for (size_t i = 0; i < samples.size(); ++i) {
    const MemorySample& s = samples[i];
    if (counts(s) && s.frame >= warmup && s.frame > 0 &&
        (!live || s.size == samples[static_cast<size_t>(last)].size))
      return {static_cast<int>(i), last};
  }
  return {-1, -1};
}

int64_t Median(std::vector<int64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// During shows a sample may catch a logo decoded or a label row drawn on a
// worker and not yet handed over (measured: +15 MB or -6 MB against its
// neighbours, depending on what the workers had in hand). A leak moves
// every later sample, so the growth is the median of the later half of
// the span's samples at that size against the median of the earlier half.
int64_t LiveGrowth(const std::vector<MemorySample>& samples, std::pair<int, int> span, int size) {
  std::vector<int64_t> own;
  for (int i = span.first; i <= span.second; ++i) {
    const MemorySample& s = samples[static_cast<size_t>(i)];
    if (s.live && s.size == size) own.push_back(s.ModuleOwnBytes());
  }
  if (own.size() < 2) return 0;
  const auto half = own.begin() + static_cast<std::ptrdiff_t>(own.size() / 2);
  return Median(std::vector<int64_t>(half, own.end())) - Median(std::vector<int64_t>(own.begin(), half));
}

}  // namespace

int64_t MemorySample::ModuleOwnBytes() const {
  return static_cast<int64_t>(module.liveBytes) - static_cast<int64_t>(module.glyphCacheBytes) -
         static_cast<int64_t>(module.fontFaceBytes) - static_cast<int64_t>(module.detectorScratchBytes);
}

GrowthVerdict JudgeGrowth(const std::vector<MemorySample>& samples, int warmup, int moduleWarmup,
                          const GrowthLimits& limits, bool counted) {
  GrowthVerdict verdict;
  const auto released = Span(samples, false, warmup);
  verdict.measured = released.first >= 0 && released.second > released.first;
  if (released.first < 0) return verdict;
  const auto unresized = Span(samples, false, warmup, true);
  verdict.residentMeasured = unresized.first >= 0 && unresized.second > unresized.first;
  if (verdict.residentMeasured) {
    const MemorySample& warm = samples[static_cast<size_t>(unresized.first)];
    const MemorySample& end = samples[static_cast<size_t>(unresized.second)];
    verdict.warmFrame = warm.frame;
    verdict.endFrame = end.frame;
    verdict.residentMb = Mb(end.resident) - Mb(warm.resident);
  }
  const MemorySample& end = samples[static_cast<size_t>(released.second)];
  const auto moduleReleased = Span(samples, false, std::min(warmup, moduleWarmup));
  const MemorySample& moduleWarm = samples[static_cast<size_t>(moduleReleased.first)];
  verdict.moduleWarmFrame = moduleWarm.frame;
  verdict.moduleReleasedKb = Kb(end.ModuleOwnBytes() - moduleWarm.ModuleOwnBytes());
  const auto live = Span(samples, true, warmup);
  if (live.first >= 0) {
    verdict.liveWarmFrame = samples[static_cast<size_t>(live.first)].frame;
    verdict.moduleLiveKb = Kb(LiveGrowth(samples, live, samples[static_cast<size_t>(live.second)].size));
  }
  verdict.residentTooMuch = verdict.residentMeasured && verdict.residentMb > limits.residentMb;
  verdict.moduleTooMuch = verdict.measured && counted &&
                          (verdict.moduleReleasedKb > limits.moduleKb || verdict.moduleLiveKb > limits.moduleLiveKb);
  return verdict;
}

}  // namespace visagrid
