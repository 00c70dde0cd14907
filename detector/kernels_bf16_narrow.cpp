// The bfloat16 set with 8-lane pair products (kernels_reference.h); see
// kernels_bf16.cpp and kernels_avx2.cpp on the target region.
#include "detector/kernels_reference.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define OV_HAVE_BF16_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl,avx512bw,avx512bf16")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_avx512_ops.h"
#include "detector/kernels_bf16_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {
namespace {

struct Bf16NarrowOps : Bf16Ops {
  static constexpr bool kWidePairs = false;
};

}  // namespace

static KernelSet MakeBf16NarrowSet() {
  KernelSet s = Kernels<Bf16NarrowOps>::Make("avx512bf16-narrow");
  s.bf16 = true;
  return s;
}

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

#if OV_HAVE_BF16_KERNELS
// The CPU runs the bfloat16 set.
static bool CpuRunsBf16() { return Bf16Kernels() != nullptr; }
#endif

const KernelSet* Bf16NarrowKernels() {
#if OV_HAVE_BF16_KERNELS
  return SetIfCpuRunsIt<MakeBf16NarrowSet, CpuRunsBf16>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
