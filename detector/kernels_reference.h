// Kernel sets kept for comparison only, in their own library
// (ov_detector_reference) that the benchmarks and tests link and the shipped
// module does not.
#pragma once
#include "detector/kernels.h"

namespace ov::detector {

// The bfloat16 set with its pair products in 8-lane vectors only, as before
// they took 16 lanes: the same bits, for the benchmark's ratio and the tests'
// comparison. Null where the bfloat16 set is.
const KernelSet* Bf16NarrowKernels();

}  // namespace ov::detector
