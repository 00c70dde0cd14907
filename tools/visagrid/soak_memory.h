// The soak's memory record: the process's resident memory, its C heap and,
// with the module's counting build (module_heap.h), the module's own heap,
// sampled between shows (every instance released) and during them; and the
// judgement of growth after warm-up.
#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/visagrid/plugin_library.h"
#include "tools/visagrid/soak_growth.h"

namespace visagrid {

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
  const MemorySample& Take(int frame, bool live, int size, bool resizedInShow);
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
