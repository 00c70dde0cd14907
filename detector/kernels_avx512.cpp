// The AVX-512VL kernel set: the algorithms of kernels_impl.h over the same
// 8-float (__m256) vectors as the AVX2 set, compiled with AVX-512F/VL so that
// the compiler has 32 vector registers and folds each input broadcast into
// its multiply-add when it feeds one. The 1 x 1 tiles are larger (6 pixels x
// 32 channels, 12 x 16 or 12 x 8, up to 24 accumulators), so each broadcast
// or weight load serves more multiply-adds.
// Reached only after the CPU has reported AVX-512F and VL (BestKernels).
#include <algorithm>
#include <immintrin.h>

#include "detector/kernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define OV_HAVE_AVX512_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl")
#include "detector/kernels_impl.h"

namespace ov::detector {
namespace {

struct Avx512Ops {
  using V = __m256;
  static constexpr int kTilePixels = 12;
  static constexpr bool kWideTiles = true;   // 6 x 4 tiles fit too
  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, V a) { _mm256_storeu_ps(p, a); }
  static V Set1(float x) { return _mm256_set1_ps(x); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
};

}  // namespace

static KernelSet MakeAvx512Set() { return Kernels<Avx512Ops>::Make("avx512"); }

}  // namespace ov::detector
#pragma GCC pop_options
#endif

namespace ov::detector {

const KernelSet* Avx512Kernels() {
#if OV_HAVE_AVX512_KERNELS
  // Once-only, thread-safe, immutable afterwards. The compiler's CPU check
  // also asks the OS whether it saves the AVX-512 registers.
  static const KernelSet* set = []() -> const KernelSet* {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma") ||
        !__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512vl"))
      return nullptr;
    static const KernelSet s = MakeAvx512Set();
    return &s;
  }();
  return set;
#else
  return nullptr;
#endif
}

}  // namespace ov::detector
