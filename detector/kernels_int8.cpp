// The 8-bit integer kernel set for any AVX2 CPU: the AVX2 set, except that
// the 1x1 matrix products (given weight quads, int8.h) multiply bytes, four
// input channels per 32-bit lane, by vpmaddubsw + vpmaddwd. The sums are
// exact, so the AVX-VNNI set (kernels_int8_vnni.cpp) gives the same
// results. See kernels_avx2.cpp on the target region.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#include "detector/kernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define OV_HAVE_INT8_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_int8_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {

static KernelSet MakeAvx2Int8Set() {
  KernelSet s = Kernels<Avx2QuadOps>::Make("avx2int8");
  s.int8 = true;
  return s;
}

}  // namespace ov::detector
#pragma GCC pop_options

#endif

namespace ov::detector {

#if OV_HAVE_INT8_KERNELS
static bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

const KernelSet* Avx2Int8Kernels() {
#if OV_HAVE_INT8_KERNELS
  return SetIfCpuRunsIt<MakeAvx2Int8Set, CpuHasAvx2>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
