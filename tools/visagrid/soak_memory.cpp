/*
 * Records memory figures of the running process sample by sample, and reports them with a verdict
 * on growth. The constructor looks up two exports of the plugin library, and whether the figures
 * export was found decides if module heap figures are read, judged and shown. Take() appends to
 * one list, which Judge() hands to JudgeGrowth() in the order taken. Print() and Json() don't
 * judge: they take a verdict from the caller and set it beside the same list, so Judge() comes
 * after the last sample.
 */
#include "tools/visagrid/soak_memory.h"

#include <algorithm>
#include <cstdio>


namespace visagrid {
namespace {

double Mb(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
// Signed, unlike Mb(), because ModuleOwnBytes() is a signed difference: -512 bytes gives -0.5. The
// unsigned counters are cast at each call.
double Kb(int64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

}  // namespace

// The casts must match the exports' real signatures, since nothing checks them. The pointers lead
// into the library, so it has to stay loaded while they are called.
SoakMemory::SoakMemory(const PluginLibrary& library)
    : figures_(reinterpret_cast<ModuleHeapFiguresFn>(library.FindExport(kModuleHeapFiguresName))),
      leak_(reinterpret_cast<ModuleHeapLeakFn>(library.FindExport(kModuleHeapLeakName))) {}

// The returned reference points into samples_, so the next Take() may leave it dangling when the
// vector grows.
const MemorySample& SoakMemory::Take(int frame, bool live, int size, bool resizedInShow) {
  MemorySample taken;
  taken.frame = frame;
  taken.live = live;
  taken.size = size;
  // The flag describes the show before a release, so a live sample drops it whatever the caller
  // passed.
  taken.resizedInShow = !live && resizedInShow;
  // Has to come before ResidentBytes(), or free pages still held by the heap would count as
  // resident.
  ReturnFreeHeapPages();
  taken.resident = ResidentBytes();
  taken.parts = ResidentBreakdown();
  taken.heap = HeapInUseBytes();
  // Without the export, taken.module keeps its defaults, and Counted() keeps those out of the
  // output.
  if (figures_) figures_(&taken.module);
  samples_.push_back(taken);
  return samples_.back();
}

GrowthVerdict SoakMemory::Judge(int warmup, int moduleWarmup, const GrowthLimits& limits) const {
  return JudgeGrowth(samples_, warmup, moduleWarmup, limits, Counted());
}

void SoakMemory::Print(const GrowthVerdict& verdict, const GrowthLimits& limits) const {
  const char* judged = verdict.measured ? "" : "; too few releases to judge";
  // Resident memory has its own test for too few samples, as releases after a resized show count
  // for the module heap but not here.
  std::printf("resident MB between shows: growth from frame %d to %d %.1f, allowed %.0f%s\n", verdict.warmFrame,
              verdict.endFrame, verdict.residentMb, limits.residentMb,
              verdict.residentMeasured ? "" : "; too few releases to judge");
  if (Counted())
    std::printf("module heap outside its caches, KB: growth %.1f between shows (after frame %d, allowed %.0f) "
                "and %.1f during them (after frame %d, allowed %.0f)%s\n",
                verdict.moduleReleasedKb, verdict.moduleWarmFrame, limits.moduleKb, verdict.moduleLiveKb,
                verdict.liveWarmFrame, limits.moduleLiveKb, judged);
  std::printf("memory (frame, instances and their size or released, \"resized\" after a show resized while it drew; "
              "resident MB: all, anonymous, driver code; C heap MB%s):\n",
              Counted() ? "; module heap KB, blocks, glyph cache KB, font faces KB, detector scratch KB, outside them KB" : "");
  // The columns follow the order of the heading above, so change both together.
  for (const MemorySample& m : samples_) {
    std::printf("  %7d %-8s %7.1f %7.1f %5.1f %7.1f", m.frame, !m.live ? (m.resizedInShow ? "resized" : "released") : m.size ? "live b" : "live a",
                Mb(m.resident), Mb(m.parts.anonymous), Mb(m.parts.code), Mb(m.heap));
    if (Counted())
      std::printf(" %9.1f %7llu %8.1f %8.1f %8.1f %9.1f", Kb(static_cast<int64_t>(m.module.liveBytes)),
                  static_cast<unsigned long long>(m.module.liveBlocks),
                  Kb(static_cast<int64_t>(m.module.glyphCacheBytes)), Kb(static_cast<int64_t>(m.module.fontFaceBytes)),
                  Kb(static_cast<int64_t>(m.module.detectorScratchBytes)), Kb(m.ModuleOwnBytes()));
    std::printf("\n");
  }
}

nlohmann::ordered_json SoakMemory::Json(const GrowthVerdict& verdict) const {
  nlohmann::ordered_json samples = nlohmann::ordered_json::array();
  for (const MemorySample& m : samples_) {
    nlohmann::ordered_json one = {
        {"frame", m.frame},          {"live", m.live}, {"size", m.size}, {"resized_in_show", m.resizedInShow},
        {"resident_mb", Mb(m.resident)}, {"anonymous_mb", Mb(m.parts.anonymous)},
        {"code_mb", Mb(m.parts.code)},   {"heap_mb", Mb(m.heap)}};
    if (Counted()) {
      one["module_kb"] = Kb(static_cast<int64_t>(m.module.liveBytes));
      one["module_blocks"] = m.module.liveBlocks;
      one["module_allocations"] = m.module.allocations;
      one["glyph_cache_kb"] = Kb(static_cast<int64_t>(m.module.glyphCacheBytes));
      one["font_faces_kb"] = Kb(static_cast<int64_t>(m.module.fontFaceBytes));
      one["detector_scratch_kb"] = Kb(static_cast<int64_t>(m.module.detectorScratchBytes));
    }
    samples.push_back(one);
  }
  nlohmann::ordered_json out;
  out["warm_frame"] = verdict.warmFrame;
  out["end_frame"] = verdict.endFrame;
  out["resident_growth_mb"] = verdict.residentMb;
  // Without the counting build the key is absent, so a reader can't take an unmeasured growth for
  // zero.
  if (Counted()) {
    out["module_growth_kb"] = {{"between_shows", verdict.moduleReleasedKb}, {"during_shows", verdict.moduleLiveKb}};
  }
  out["samples"] = samples;
  return out;
}

}  // namespace visagrid
