// What the counting test build of the module (OstrelVisagridCounted) exports
// besides the FFGL entry points, so the soak can tell the module's own heap
// from the GL driver's and the host's. The shipped module exports neither.
#pragma once
#include <cstdint>

namespace visagrid {

struct ModuleHeapFigures {
  uint64_t liveBlocks = 0;   // blocks allocated by the module and not yet freed
  uint64_t liveBytes = 0;    // their requested sizes
  uint64_t allocations = 0;  // blocks allocated since the module was loaded
  // What the module's process-wide caches with a byte limit of their own say
  // they hold (part of liveBytes): they fill as a show goes on, up to that
  // limit, so the soak judges leaks on the rest.
  uint64_t glyphCacheBytes = 0;
  uint64_t fontFaceBytes = 0;
  // The detection workers' scratch (part of liveBytes): it grows to the
  // largest frame a worker has detected and stays while the worker lives,
  // so a show's samples differ by which workers have detected yet.
  uint64_t detectorScratchBytes = 0;
};

// "OvModuleHeapFigures": fills the figures (taken under the heap's lock).
using ModuleHeapFiguresFn = void (*)(ModuleHeapFigures*);
// "OvModuleHeapLeakForTest": allocates and touches `bytes` bytes in the
// module's heap and never frees them, so a test can show the soak's growth
// check catches a leak of a given size.
using ModuleHeapLeakFn = void (*)(uint64_t bytes);

inline constexpr const char* kModuleHeapFiguresName = "OvModuleHeapFigures";
inline constexpr const char* kModuleHeapLeakName = "OvModuleHeapLeakForTest";

}  // namespace visagrid
