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

// The bfloat16 set with its widest 1x1 products in bytes by AVX-512 VNNI
// (kernels_int8_avx512.cpp); null without AVX-512 VNNI or the bfloat16 set.
const KernelSet* Avx512Int8Kernels();

}  // namespace ov::detector
