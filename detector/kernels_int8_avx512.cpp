// The 8-bit integer kernel set for CPUs with AVX-512 VNNI and BF16: the
// bfloat16 set (kernels_bf16.cpp), except that its widest 1x1 products
// (QuadGemm::Takes) multiply bytes by vpdpbusd, sixteen output channels a
// vector, eight for the last ones. The byte sums are exact, so its results
// are those of the AVX2 integer set wherever both take bytes; the narrower
// products are the bfloat16 set's. See kernels_avx2.cpp on the target region.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#include "detector/kernels_reference.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define OV_HAVE_AVX512_INT8_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl,avx512bw,avx512bf16,avx512vnni")
#include "detector/kernels_avx2_ops.h"
#include "detector/kernels_avx512_ops.h"
#include "detector/kernels_bf16_ops.h"
#include "detector/kernels_int8_ops.h"
#include "detector/kernels_set.h"

namespace ov::detector {
namespace {

struct Avx512QuadWide : Avx512Ops {
  using I = __m512i;
  static constexpr int kQuadPixels = 6, kQuadGroups = 2;   // 12 sums
  static I LoadQuads(const int32_t* p) { return _mm512_loadu_si512(p); }
  static I SetQuad(uint32_t x) { return _mm512_set1_epi32(int(x)); }
  static I ZeroI() { return _mm512_setzero_si512(); }
  static I DotQuads(I acc, I x, I w) { return _mm512_dpbusd_epi32(acc, x, w); }
  static V Dequantize(I acc, const int32_t* offset, V scale, V bias) {
    const I d = _mm512_sub_epi32(acc, LoadQuads(offset));
    // (the masked form: the plain one trips a false uninitialised warning in GCC 12)
    return _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(__mmask16(0xffff), d), scale, bias);
  }
};

struct Avx512QuadOps : Bf16Ops, QuadYmm {
  using Bf16Ops::kLanes;
  static constexpr bool kQuads = true;
  static constexpr bool kWideQuads = true;
  using WideQuads = Avx512QuadWide;
  static constexpr int kQuadPixels = 6, kQuadGroups = 2;
  static I DotQuads(I acc, I x, I w) { return _mm256_dpbusd_epi32(acc, x, w); }
};

}  // namespace

static KernelSet MakeAvx512Int8Set() {
  KernelSet s = Kernels<Avx512QuadOps>::Make("avx512vnni-int8");
  s.bf16 = true;
  s.int8 = true;
  return s;
}

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

#if OV_HAVE_AVX512_INT8_KERNELS
static bool CpuHasAvx512Vnni() {
  return Bf16Kernels() &&   // what the bfloat16 set needs; initialises the CPU model
         __builtin_cpu_supports("avx512vnni");
}
#endif

const KernelSet* Avx512Int8Kernels() {
#if OV_HAVE_AVX512_INT8_KERNELS
  return SetIfCpuRunsIt<MakeAvx512Int8Set, CpuHasAvx512Vnni>();
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
