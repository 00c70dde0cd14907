// The AVX2 + FMA kernel set: the algorithms of kernels_impl.h over __m256.
// Only the functions below the target pragma use AVX2 instructions, and they
// are reached only after the CPU has reported AVX2 and FMA (BestKernels), so
// the module still runs on an older x86-64 CPU. The standard headers are
// included before the pragma so that no shared inline function is compiled
// for AVX2.
#include <algorithm>
#include <immintrin.h>
#include <vector>

#include "detector/kernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define OV_HAVE_AVX2_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_impl.h"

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

// The bfloat16 set is taken only where it was measured faster: on Zen 4 it
// takes a third off a detection, while on a Sapphire Rapids server it added
// about 35 %, so other CPUs with AVX-512 BF16 take the AVX-512 float set
// (which takes about a quarter off a detection there, with the same results).
static bool Bf16SetPays() {
#if OV_HAVE_AVX2_KERNELS
  __builtin_cpu_init();
  return __builtin_cpu_is("amd");
#else
  return false;
#endif
}

const KernelSet& BestKernels() {
  static const bool bf16Pays = Bf16SetPays();
  if (const KernelSet* bf16 = Bf16Kernels(); bf16 && bf16Pays) return *bf16;
  if (const KernelSet* avx512 = Avx512Kernels()) return *avx512;
  const KernelSet* avx2 = Avx2Kernels();
  return avx2 ? *avx2 : PortableKernels();
}

std::vector<const KernelSet*> RunnableKernelSets() {
  std::vector<const KernelSet*> sets = {&PortableKernels()};
  for (const KernelSet* s : {Avx2Kernels(), Avx512Kernels(), Bf16Kernels()})
    if (s) sets.push_back(s);
  return sets;
}

}  // namespace ov::detector
