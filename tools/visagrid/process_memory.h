// The resident memory of this process, for the soak's leak check.
#pragma once
#include <cstdint>

namespace visagrid {

// Resident set size in bytes (working set on Windows); 0 when unknown.
uint64_t ResidentBytes();

}  // namespace visagrid
