// The AVX-512 float kernel set: the AVX2 set's algorithms and arithmetic
// (float products, each sum in the same order, so its results equal the
// AVX2 set's bit for bit) over 16-lane vectors where the channels allow and
// with 32 vector registers for wider tiles. Reached only after the CPU has
// reported AVX-512F and VL (Avx512Kernels); see kernels_avx2.cpp on the
// target region.
#include <algorithm>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "detector/kernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define OV_HAVE_AVX512_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_avx512_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {
namespace {

struct Avx512FloatOps : Avx2Ops {
  static constexpr bool kWide = true;
  using Wide = Avx512Ops;
  static constexpr int kRegisters = 32;   // AVX-512VL: ymm0-31
};

}  // namespace

static KernelSet MakeAvx512Set() { return Kernels<Avx512FloatOps>::Make("avx512"); }

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

#if OV_HAVE_AVX512_KERNELS
static bool CpuHasAvx512() {
  return Avx2Kernels() &&   // also initialises the CPU model
         __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
#endif

const KernelSet* Avx512Kernels() {
#if OV_HAVE_AVX512_KERNELS
  return SetIfCpuRunsIt<MakeAvx512Set, CpuHasAvx512>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
