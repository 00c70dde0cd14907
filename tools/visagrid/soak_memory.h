// The soak's memory record: the process's resident memory, its C heap and,
// with the module's counting build (module_heap.h), the module's own heap,
// sampled between shows (every instance released) and during them; and the
// judgement of growth after warm-up.
#pragma once
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/visagrid/module_heap.h"
#include "tools/visagrid/plugin_library.h"
#include "tools/visagrid/process_memory.h"

namespace visagrid {

struct MemorySample {
  int frame = 0;
  bool live = false;         // instances existed when it was taken
  int size = 0;              // which of the show's frame sizes they drew
  uint64_t resident = 0;     // the whole process
  ResidentParts parts;       // the same by kind (Linux only)
  uint64_t heap = 0;         // the whole process's C heap in use (glibc only)
  ModuleHeapFigures module;  // the counting build only
  // The module's heap outside its bounded caches.
  int64_t ModuleOwnBytes() const;
};

struct GrowthLimits {
  double residentMb = 24.0;
  double moduleKb = 256.0;
};

// Growth from the first sample of a kind at or after warm-up to the last of
// that kind: resident memory between shows, and the module's heap outside
// its caches between shows (from its own warm-up) and during them (from the
// first sample at the size of the last: instances hold more or less at
// another size).
struct GrowthVerdict {
  bool measured = false;  // at least two samples between shows after warm-up
  int warmFrame = 0, moduleWarmFrame = 0, liveWarmFrame = 0;
  double residentMb = 0.0;
  double moduleReleasedKb = 0.0, moduleLiveKb = 0.0;
  bool residentTooMuch = false, moduleTooMuch = false;
};

class SoakMemory {
 public:
  explicit SoakMemory(const PluginLibrary& library);
  bool Counted() const { return figures_ != nullptr; }
  bool CanLeak() const { return leak_ != nullptr; }
  // Test only: leaks bytes in the module's heap (CanLeak() must be true).
  void Leak(uint64_t bytes) const { leak_(bytes); }
  // Takes, keeps and returns a sample. Free heap pages go back first: the
  // heap's fragmentation from threads made and joined at every release is
  // not a leak, and grew the Linux figure by several MB per thousand frames.
  const MemorySample& Take(int frame, bool live, int size);
  const std::vector<MemorySample>& Samples() const { return samples_; }

  GrowthVerdict Judge(int warmup, int moduleWarmup, const GrowthLimits& limits) const;
  // The verdict's lines and the table of every sample, on standard output.
  void Print(const GrowthVerdict& verdict, const GrowthLimits& limits) const;
  nlohmann::ordered_json Json(const GrowthVerdict& verdict) const;

 private:
  ModuleHeapFiguresFn figures_ = nullptr;
  ModuleHeapLeakFn leak_ = nullptr;
  std::vector<MemorySample> samples_;
};

}  // namespace visagrid
