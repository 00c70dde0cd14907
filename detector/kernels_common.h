// detector/kernels_common: what the kernel families share. Each family
// (kernels_gemm.h, kernels_conv.h, kernels_depthwise.h,
// kernels_depthwise_conv.h, kernels_pool.h, kernels_resize_add.h) is written
// once over an 8-lane vector type `O` (load, store, broadcast, fused
// multiply-add, multiply, add, max; where O::kWide, 16-lane ones as O::Wide;
// where O::kPairs, bfloat16 pair products), and kernels_set.h makes a
// KernelSet of them. kernels_portable.cpp instantiates the set with plain
// arrays, kernels_avx2.cpp with __m256 inside a `#pragma GCC
// target("avx2,fma")` region, kernels_avx512.cpp and kernels_bf16.cpp
// likewise with AVX-512 added. Everything is in an anonymous namespace so
// that the instantiations never meet at link time (no shared inline symbol
// compiled for AVX2).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "detector/kernels.h"

// The innermost tiles are inlined into their callers so that their
// accumulators stay in registers across the epilogue.
#if defined(__GNUC__)
#define OV_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define OV_KERNEL_INLINE inline
#endif
