#include "tools/visagrid/soak_memory.h"

#include <algorithm>
#include <cstdio>


namespace visagrid {
namespace {

double Mb(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double Kb(int64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

// Indices of the first sample of the kind at or after warm-up (frame 0, the
// very start, never counts) and of the last one; -1 when there is none.
// During shows the first is the first at the size of the last.
std::pair<int, int> Span(const std::vector<MemorySample>& samples, bool live, int warmup) {
  int last = -1;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].live == live) last = static_cast<int>(i);
  if (last < 0) return {-1, -1};
  for (size_t i = 0; i < samples.size(); ++i) {
    const MemorySample& s = samples[i];
    if (s.live == live && s.frame >= warmup && s.frame > 0 &&
        (!live || s.size == samples[static_cast<size_t>(last)].size))
      return {static_cast<int>(i), last};
  }
  return {-1, -1};
}

}  // namespace

int64_t MemorySample::ModuleOwnBytes() const {
  return static_cast<int64_t>(module.liveBytes) - static_cast<int64_t>(module.glyphCacheBytes) -
         static_cast<int64_t>(module.fontFaceBytes);
}

SoakMemory::SoakMemory(const PluginLibrary& library)
    : figures_(reinterpret_cast<ModuleHeapFiguresFn>(library.FindExport(kModuleHeapFiguresName))),
      leak_(reinterpret_cast<ModuleHeapLeakFn>(library.FindExport(kModuleHeapLeakName))) {}

const MemorySample& SoakMemory::Take(int frame, bool live, int size) {
  MemorySample taken;
  taken.frame = frame;
  taken.live = live;
  taken.size = size;
  ReturnFreeHeapPages();
  taken.resident = ResidentBytes();
  taken.parts = ResidentBreakdown();
  taken.heap = HeapInUseBytes();
  if (figures_) figures_(&taken.module);
  samples_.push_back(taken);
  return samples_.back();
}

GrowthVerdict SoakMemory::Judge(int warmup, int moduleWarmup, const GrowthLimits& limits) const {
  GrowthVerdict verdict;
  const auto released = Span(samples_, false, warmup);
  verdict.measured = released.first >= 0 && released.second > released.first;
  if (released.first < 0) return verdict;
  const MemorySample& warm = samples_[static_cast<size_t>(released.first)];
  const MemorySample& end = samples_[static_cast<size_t>(released.second)];
  verdict.warmFrame = warm.frame;
  verdict.residentMb = Mb(end.resident) - Mb(warm.resident);
  const auto moduleReleased = Span(samples_, false, std::min(warmup, moduleWarmup));
  const MemorySample& moduleWarm = samples_[static_cast<size_t>(moduleReleased.first)];
  verdict.moduleWarmFrame = moduleWarm.frame;
  verdict.moduleReleasedKb = Kb(end.ModuleOwnBytes() - moduleWarm.ModuleOwnBytes());
  const auto live = Span(samples_, true, warmup);
  if (live.first >= 0) {
    verdict.liveWarmFrame = samples_[static_cast<size_t>(live.first)].frame;
    verdict.moduleLiveKb = Kb(samples_[static_cast<size_t>(live.second)].ModuleOwnBytes() -
                              samples_[static_cast<size_t>(live.first)].ModuleOwnBytes());
  }
  verdict.residentTooMuch = verdict.measured && verdict.residentMb > limits.residentMb;
  verdict.moduleTooMuch = verdict.measured && Counted() &&
                          (verdict.moduleReleasedKb > limits.moduleKb || verdict.moduleLiveKb > limits.moduleKb);
  return verdict;
}

void SoakMemory::Print(const GrowthVerdict& verdict, const GrowthLimits& limits) const {
  const char* judged = verdict.measured ? "" : "; too few releases to judge";
  std::printf("resident MB between shows: growth after warm-up (frame %d) %.1f, allowed %.0f%s\n", verdict.warmFrame,
              verdict.residentMb, limits.residentMb, judged);
  if (Counted())
    std::printf("module heap outside its caches, KB: growth %.1f between shows (after frame %d) and %.1f during "
                "them (after frame %d), allowed %.0f%s\n",
                verdict.moduleReleasedKb, verdict.moduleWarmFrame, verdict.moduleLiveKb, verdict.liveWarmFrame,
                limits.moduleKb, judged);
  std::printf("memory (frame, instances and their size, resident MB: all, anonymous, driver code; C heap MB%s):\n",
              Counted() ? "; module heap KB, blocks, glyph cache KB, font faces KB, outside the caches KB" : "");
  for (const MemorySample& m : samples_) {
    std::printf("  %7d %-8s %7.1f %7.1f %5.1f %7.1f", m.frame, !m.live ? "released" : m.size ? "live b" : "live a",
                Mb(m.resident), Mb(m.parts.anonymous), Mb(m.parts.code), Mb(m.heap));
    if (Counted())
      std::printf(" %9.1f %7llu %8.1f %8.1f %9.1f", Kb(static_cast<int64_t>(m.module.liveBytes)),
                  static_cast<unsigned long long>(m.module.liveBlocks),
                  Kb(static_cast<int64_t>(m.module.glyphCacheBytes)), Kb(static_cast<int64_t>(m.module.fontFaceBytes)),
                  Kb(m.ModuleOwnBytes()));
    std::printf("\n");
  }
}

nlohmann::ordered_json SoakMemory::Json(const GrowthVerdict& verdict) const {
  nlohmann::ordered_json samples = nlohmann::ordered_json::array();
  for (const MemorySample& m : samples_) {
    nlohmann::ordered_json one = {
        {"frame", m.frame},          {"live", m.live}, {"size", m.size},
        {"resident_mb", Mb(m.resident)}, {"anonymous_mb", Mb(m.parts.anonymous)},
        {"code_mb", Mb(m.parts.code)},   {"heap_mb", Mb(m.heap)}};
    if (Counted()) {
      one["module_kb"] = Kb(static_cast<int64_t>(m.module.liveBytes));
      one["module_blocks"] = m.module.liveBlocks;
      one["module_allocations"] = m.module.allocations;
      one["glyph_cache_kb"] = Kb(static_cast<int64_t>(m.module.glyphCacheBytes));
      one["font_faces_kb"] = Kb(static_cast<int64_t>(m.module.fontFaceBytes));
    }
    samples.push_back(one);
  }
  nlohmann::ordered_json out;
  out["warm_frame"] = verdict.warmFrame;
  out["resident_growth_mb"] = verdict.residentMb;
  if (Counted()) {
    out["module_growth_kb"] = {{"between_shows", verdict.moduleReleasedKb}, {"during_shows", verdict.moduleLiveKb}};
  }
  out["samples"] = samples;
  return out;
}

}  // namespace visagrid
