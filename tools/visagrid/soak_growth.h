// The soak's judgement of memory growth: its samples, its limits and the
// verdict, apart from how samples are taken, so it can be checked on
// samples made by hand.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/visagrid/module_heap.h"
#include "tools/visagrid/process_memory.h"

namespace visagrid {

struct MemorySample {
  int frame = 0;
  bool live = false;         // instances existed when it was taken
  int size = 0;              // which of the show's frame sizes they drew
  // Between shows: the show before it was resized after it had drawn. The
  // driver then holds about 18 MB more (llvmpipe, 160 x 90) until a later
  // show, however long the run: measured, and not a growth, so resident
  // memory is judged on the other releases only.
  bool resizedInShow = false;
  uint64_t resident = 0;     // the whole process
  ResidentParts parts;       // the same by kind (Linux only)
  uint64_t heap = 0;         // the whole process's C heap in use (glibc only)
  ModuleHeapFigures module;  // the counting build only
  // The module's heap outside its bounded caches and the detection
  // workers' scratch.
  int64_t ModuleOwnBytes() const;
};

struct GrowthLimits {
  double residentMb = 24.0;
  double moduleKb = 256.0;  // between shows: a leak stays after every release
  // During shows: the workers' logos and label rows in hand move samples of
  // one show by several hundred KB (measured up to 600 KB), so only growth
  // past that is judged there; a leak of 1 KB a frame still breaks the
  // between-shows limit.
  double moduleLiveKb = 2048.0;
};

// Growth from the first sample of a kind at or after warm-up to the last of
// that kind: resident memory between shows that were not resized while they
// drew, and the module's heap outside
// its caches between shows (from its own warm-up) and during them (the
// samples from the first at the size of the last on, at that size only:
// instances hold more or less at another size; the median of the later
// half against the median of the earlier half, since a sample can catch a
// worker's result in hand).
struct GrowthVerdict {
  bool measured = false;          // at least two samples between shows after warm-up
  bool residentMeasured = false;  // and two of them after shows not resized while they drew
  int warmFrame = 0, endFrame = 0, moduleWarmFrame = 0, liveWarmFrame = 0;
  double residentMb = 0.0;
  double moduleReleasedKb = 0.0, moduleLiveKb = 0.0;
  bool residentTooMuch = false, moduleTooMuch = false;
};

// Judges samples in the order taken. counted: the module's heap figures are
// real (the counting build), so its growth is judged too.
GrowthVerdict JudgeGrowth(const std::vector<MemorySample>& samples, int warmup, int moduleWarmup,
                          const GrowthLimits& limits, bool counted);

}  // namespace visagrid
