// The AVX2 + FMA kernel set: the kernel families (kernels_common.h) over
// __m256. Only the functions below the target pragma use AVX2 instructions,
// and they are reached only after the CPU has reported AVX2 and FMA
// (Avx2Kernels), so the module still runs on an older x86-64 CPU. The
// standard headers are included before the pragma so that no shared inline
// function is compiled for AVX2.
#include <algorithm>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "detector/kernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define OV_HAVE_AVX2_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {

static KernelSet MakeAvx2Set() { return Kernels<Avx2Ops>::Make("avx2"); }

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

#if OV_HAVE_AVX2_KERNELS
static bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

const KernelSet* Avx2Kernels() {
#if OV_HAVE_AVX2_KERNELS
  return SetIfCpuRunsIt<MakeAvx2Set, CpuHasAvx2>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
