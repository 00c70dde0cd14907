// A crowd of 24 real faces (the most the crop pass refines) through the
// whole detector: kernel sets that differ only in their vector widths find
// the same faces to the bit, crop pass included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crowd.h"
#include "detector/detector.h"
#include "detector/workspace.h"

namespace ov::detector {
namespace {

struct SetPair {
  const char* name;
  const KernelSet* (*a)();
  const KernelSet* (*b)();
};

const SetPair kPairs[] = {
    {"AVX2 / AVX-512", &Avx2Kernels, &Avx512Kernels},
    {"bfloat16 8-lane / 16-lane pair products", &Bf16NarrowKernels, &Bf16Kernels},
};

TEST(CrowdOf24Faces, EquivalentKernelSetsFindTheSameFaces) {
  for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 360}}) {
    const std::vector<unsigned char> frame = testing::CrowdFrame(w, h, 24);
    ASSERT_FALSE(frame.empty()) << "marked photos missing (run scripts/setup)";
    for (const SetPair& p : kPairs) {
      SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(w) + " x " + std::to_string(h));
      if (!p.a() || !p.b()) continue;   // this CPU lacks one of them
      const DetectorSetup setup = DefaultSetup();
      Workspace& ws = ThreadWorkspace();
      const std::vector<Face> a = DetectFaces(ws, frame.data(), w, h, w * 3, *p.a(), setup);
      const std::vector<Face> b = DetectFaces(ws, frame.data(), w, h, w * 3, *p.b(), setup);
      EXPECT_GE(a.size(), 20u);   // a crowd: the crop pass ran on most of it
      ASSERT_EQ(a.size(), b.size());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Face)), 0);
    }
  }
}

}  // namespace
}  // namespace ov::detector
