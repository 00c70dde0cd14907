// The resident memory of this process, for the soak's leak check.
#pragma once
#include <cstdint>

namespace visagrid {

// Resident set size in bytes (working set on Windows); 0 when unknown.
uint64_t ResidentBytes();

// Asks the C heap to hand its free pages back to the system, so that a
// resident figure taken next counts what is held rather than what the
// allocator keeps for reuse after many threads came and went.
void ReturnFreeHeapPages();

}  // namespace visagrid
