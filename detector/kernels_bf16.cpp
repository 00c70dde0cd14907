// The AVX-512 BF16 kernel set: the AVX2 set, except that the 1x1 matrix
// products multiply bfloat16 pairs (bf16.h) with one instruction per two
// input channels, twice the multiply-adds of FMA per instruction (the sums
// stay in float), and that it uses the other AVX-512 means as well: 32
// vector registers for wider tiles, 16-lane vectors for the depthwise
// layers and the float products (as the AVX-512 set does). Reached only
// after the CPU has reported every feature used here (Bf16Kernels); see
// kernels_avx2.cpp on the target region.
#include <algorithm>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "detector/kernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define OV_HAVE_BF16_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl,avx512bw,avx512bf16")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_avx512_ops.h"
#include "detector/kernels_bf16_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {

static KernelSet MakeBf16Set() {
  KernelSet s = Kernels<Bf16Ops>::Make("avx512bf16");
  s.bf16 = true;
  return s;
}

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

#if OV_HAVE_BF16_KERNELS
static bool CpuHasBf16() {
  return Avx512Kernels() &&   // what the AVX-512 set needs; initialises the CPU model
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512bf16");
}
#endif

const KernelSet* Bf16Kernels() {
#if OV_HAVE_BF16_KERNELS
  return SetIfCpuRunsIt<MakeBf16Set, CpuHasBf16>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
