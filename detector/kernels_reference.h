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

// The 8-bit integer sets (kernels_int8.cpp, kernels_int8_vnni.cpp): the
// AVX2 set with the wide 1x1 products in bytes (int8.h), by vpmaddubsw
// (null without AVX2 and FMA) or by AVX-VNNI's vpdpbusd (null without it),
// the same results. Not shipped: the full-range model's raw box offsets
// move by up to about 1.3 px on a face-less picture (twice the bfloat16
// set's), the short-range model's by up to 12 px.
const KernelSet* Avx2Int8Kernels();
const KernelSet* VnniInt8Kernels();
// The bfloat16 set with its widest 1x1 products in bytes by AVX-512 VNNI
// (kernels_int8_avx512.cpp); null without AVX-512 VNNI or the bfloat16 set.
const KernelSet* Avx512Int8Kernels();

}  // namespace ov::detector
