// The portable kernel set: the kernel families (kernels_common.h) over 8-float
// arrays, which the compiler turns into SSE2 code (the x86-64 baseline).
#include "detector/kernels_set.h"

namespace ov::detector {
namespace {

struct PortableOps {
  static constexpr bool kPairs = false;
  static constexpr bool kQuads = false;   // 8-bit integer products
  static constexpr bool kWideQuads = false;
  static constexpr bool kWidePairs = false;   // 16-lane pair products
  static constexpr int kRegisters = 16;
  static constexpr bool kWide = false;
  static constexpr int kLanes = 8;
  struct V {
    float v[8];
  };
  static V Load(const float* p) {
    V r;
    for (int i = 0; i < 8; ++i) r.v[i] = p[i];
    return r;
  }
  static void Store(float* p, const V& a) {
    for (int i = 0; i < 8; ++i) p[i] = a.v[i];
  }
  static V Set1(float x) {
    V r;
    for (int i = 0; i < 8; ++i) r.v[i] = x;
    return r;
  }
  static V Zero() { return Set1(0.0f); }
  // Unless the compiler contracts it, the product is rounded before the add, so last bits can
  // differ from a true fused multiply-add.
  static V Fma(const V& a, const V& b, const V& c) {
    V r;
    for (int i = 0; i < 8; ++i) r.v[i] = a.v[i] * b.v[i] + c.v[i];
    return r;
  }
  static V Add(const V& a, const V& b) {
    V r;
    for (int i = 0; i < 8; ++i) r.v[i] = a.v[i] + b.v[i];
    return r;
  }
  static V Mul(const V& a, const V& b) {
    V r;
    for (int i = 0; i < 8; ++i) r.v[i] = a.v[i] * b.v[i];
    return r;
  }
  // Operand order matters for NaN: the comparison is then false and b is returned.
  static V Max(const V& a, const V& b) {
    V r;
    for (int i = 0; i < 8; ++i) r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
    return r;
  }
};

}  // namespace

const KernelSet& PortableKernels() {
  // Built once, on the first call; later calls return the same object.
  static const KernelSet set = Kernels<PortableOps>::Make("portable");
  return set;
}

}  // namespace ov::detector
