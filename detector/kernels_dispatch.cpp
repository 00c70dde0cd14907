// detector/kernels_dispatch: which of the kernel sets (kernels.h) runs. Each
// set's own file says whether the CPU runs it; this file alone weighs them
// against each other, from the CPU's features and maker, so the choice
// is made in one place and the set files hold only their arithmetic.
#include <vector>

#include "detector/kernels.h"

namespace ov::detector {

// The bfloat16 set is taken only where it was measured faster: on Zen 4 it
// takes a third off a detection, while on a Sapphire Rapids server it added
// about 35 %, so other CPUs with AVX-512 BF16 take the AVX-512 float set
// (which takes about a quarter off a detection there, with the same results).
static bool Bf16SetPays() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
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
  // Without AVX-512, byte products take about a fifth off the whole-frame
  // passes (vpdpbusd a little more than vpmaddubsw), and on the marked
  // photos find the same faces with no more eye error than float products
  // (ov_detector_crop_sweep with OV_SWEEP_KERNELS). They apply only to the
  // networks built with byte weights (Network::Build).
  if (const KernelSet* vnni = VnniInt8Kernels()) return *vnni;
  if (const KernelSet* int8 = Avx2Int8Kernels()) return *int8;
  const KernelSet* avx2 = Avx2Kernels();
  return avx2 ? *avx2 : PortableKernels();
}

std::vector<const KernelSet*> RunnableKernelSets() {
  std::vector<const KernelSet*> sets = {&PortableKernels()};
  for (const KernelSet* s :
       {Avx2Kernels(), Avx512Kernels(), Bf16Kernels(), Avx2Int8Kernels(), VnniInt8Kernels()})
    if (s) sets.push_back(s);
  return sets;
}

}  // namespace ov::detector
