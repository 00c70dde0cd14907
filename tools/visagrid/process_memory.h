// The resident memory of this process, for the soak's leak check.
#pragma once
#include <cstdint>

namespace visagrid {

// Resident set size in bytes (working set on Windows); 0 when unknown.
uint64_t ResidentBytes();

// Resident bytes by kind of mapping (Linux, from /proc/self/smaps; zeros
// elsewhere): anonymous writable memory (the C heap's arenas and large
// blocks, the GL driver's buffers), anonymous executable memory (the code
// the GL driver compiled) and mapped files.
struct ResidentParts {
  uint64_t anonymous = 0;
  uint64_t code = 0;
  uint64_t files = 0;
};
ResidentParts ResidentBreakdown();

// Bytes the C heap has handed out and not had back, for the whole process
// (our module, the host and the GL driver together); 0 when unknown (all
// but glibc).
uint64_t HeapInUseBytes();

// Asks the C heap to hand its free pages back to the system, so that a
// resident figure taken next counts what is held rather than what the
// allocator keeps for reuse after many threads came and went.
void ReturnFreeHeapPages();

}  // namespace visagrid
