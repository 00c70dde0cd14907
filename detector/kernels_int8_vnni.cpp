// The 8-bit integer kernel set for CPUs with AVX-VNNI: the AVX2 integer set
// (kernels_int8.cpp) with vpdpbusd, four byte products into a 32-bit sum in
// one instruction, and so room for wider tiles. The same sums, so the same
// results. See kernels_avx2.cpp on the target region.
#include <algorithm>
#include <cpuid.h>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#include "detector/kernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define OV_HAVE_VNNI_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma,avxvnni")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_int8_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {
namespace {

struct VnniQuadOps : Avx2QuadBase {
  // (6 x 2 spills accumulators: the instruction overwrites its sum)
  static constexpr int kQuadPixels = 4, kQuadGroups = 2;
  static I DotQuads(I acc, I x, I w) { return _mm256_dpbusd_avx_epi32(acc, x, w); }
};

}  // namespace

static KernelSet MakeVnniInt8Set() {
  KernelSet s = Kernels<VnniQuadOps>::Make("avxvnni-int8");
  s.int8 = true;
  return s;
}

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

#if OV_HAVE_VNNI_KERNELS
static bool CpuHasVnni() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
  // AVX-VNNI: CPUID leaf 7, sub-leaf 1, EAX bit 4 (not every compiler names
  // it for __builtin_cpu_supports).
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid_count(7, 1, &a, &b, &c, &d) && ((a >> 4) & 1u);
}
#endif

const KernelSet* VnniInt8Kernels() {
#if OV_HAVE_VNNI_KERNELS
  return SetIfCpuRunsIt<MakeVnniInt8Set, CpuHasVnni>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
