// The AVX2 set with byte products (what a CPU without AVX-512 runs) against
// the same set with float products, through the whole detector on the marked
// photos, as they are and mirrored, at the two budgets the accuracy test
// checks. Every marked face the float products find (score >= 0.45, box IoU
// >= 0.5), the byte products find too, their box within IoU 0.9 of the
// float one and each eye within 0.02 box widths of it (measured: IoU at
// least 0.98, eyes at most 0.006 box widths apart); and they make no detection off the
// marked faces that the float products do not make. (A face in a region
// marked as neither, a profile at 320 x 240, drops below the crop's
// threshold with byte products.) And only the full-range network takes
// byte products.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "detector/decode.h"
#include "detector/detector.h"
#include "detector/frame.h"
#include "detector/workspace.h"
#include "photos.h"

namespace ov::detector {
namespace {

constexpr float kMinBoxIoU = 0.9f;
constexpr float kMaxEyeShift = 0.02f;   // box widths

// The largest shift of either eye between a and b, in a's box widths.
float EyeShift(const Face& a, const Face& b) {
  const float e0 = std::hypot(a.kp[0] - b.kp[0], a.kp[1] - b.kp[1]);
  const float e1 = std::hypot(a.kp[2] - b.kp[2], a.kp[3] - b.kp[3]);
  return std::max(e0, e1) / std::max(1.0f, a.w);
}

void Mirror(std::vector<unsigned char>* bgr, int w, int h) {
  for (int y = 0; y < h; ++y) {
    unsigned char* row = bgr->data() + size_t(y) * size_t(w) * 3;
    for (int x = 0; x < w / 2; ++x)
      for (int c = 0; c < 3; ++c) std::swap(row[3 * x + c], row[3 * (w - 1 - x) + c]);
  }
}

// A marked box in the capture's pixels (mirrored if the capture is).
Face MarkIn(const testing::MarkedFace& m, float sx, float sy, int cw, bool mirrored) {
  Face f;
  f.x = m.box[0] * sx;
  f.y = m.box[1] * sy;
  f.w = (m.box[2] - m.box[0]) * sx;
  f.h = (m.box[3] - m.box[1]) * sy;
  if (mirrored) f.x = float(cw) - f.x - f.w;
  return f;
}

// The confident detection of `faces` with the largest IoU with `box`
// (at least minIoU), or null.
const Face* Best(const std::vector<Face>& faces, const Face& box, float minIoU) {
  const Face* best = nullptr;
  for (const Face& f : faces)
    if (f.score >= 0.45f && IoU(f, box) >= minIoU && (!best || IoU(f, box) > IoU(*best, box)))
      best = &f;
  return best;
}

TEST(ByteProducts, MarkedPhotosGiveTheFloatProductsFaces) {
  const KernelSet* floats = Avx2Kernels();
  const KernelSet* bytes = Avx2Int8Kernels();
  if (!floats || !bytes) GTEST_SKIP() << "this CPU lacks AVX2";
  std::string error;
  const std::vector<testing::Photo> photos = testing::LoadMarkedPhotos(&error);
  ASSERT_FALSE(photos.empty()) << error;
  const DetectorSetup setup = DefaultSetup();
  Workspace& ws = ThreadWorkspace();
  int compared = 0;
  float worstIoU = 1, worstEyes = 0;
  for (const testing::Photo& p : photos) {
    std::vector<unsigned char> rgb, scaled, bgr;
    int w = 0, h = 0;
    ASSERT_TRUE(testing::LoadRgb(p.path, &rgb, &w, &h)) << p.path;
    for (long budget : {640L * 360, 320L * 240})
      for (bool mirrored : {false, true}) {
        SCOPED_TRACE(p.name + " at " + std::to_string(budget) + (mirrored ? " mirrored" : ""));
        int cw = 0, ch = 0;
        CaptureSize(w, h, budget, &cw, &ch);
        ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
        ToBgr(scaled.data(), cw, ch, 3, &bgr);
        if (mirrored) Mirror(&bgr, cw, ch);
        const float sx = float(cw) / float(w), sy = float(ch) / float(h);
        const std::vector<Face> a = DetectFaces(ws, bgr.data(), cw, ch, cw * 3, *floats, setup);
        const std::vector<Face> b = DetectFaces(ws, bgr.data(), cw, ch, cw * 3, *bytes, setup);
        std::vector<Face> marks;
        for (const testing::MarkedFace& m : p.faces) {
          marks.push_back(MarkIn(m, sx, sy, cw, mirrored));
          if (m.ignore) continue;
          const Face* f = Best(a, marks.back(), 0.5f);
          if (!f) continue;   // the accuracy test's business
          const Face* g = Best(b, *f, 0.0f);
          ASSERT_NE(g, nullptr) << "a marked face is lost";
          worstIoU = std::min(worstIoU, IoU(*f, *g));
          worstEyes = std::max(worstEyes, EyeShift(*f, *g));
          EXPECT_GE(IoU(*f, *g), kMinBoxIoU);
          EXPECT_LE(EyeShift(*f, *g), kMaxEyeShift);
          ++compared;
        }
        for (const Face& g : b) {
          if (g.score < 0.45f) continue;
          bool onMark = false;
          for (const Face& m : marks) onMark = onMark || IoU(g, m) >= 0.3f;
          EXPECT_TRUE(onMark || Best(a, g, 0.5f))
              << "a new detection off the marked faces at " << g.x << "," << g.y;
        }
      }
  }
  EXPECT_GT(compared, 80);   // (88 faces: the loops did run)
  std::printf("faces compared: %d, lowest box IoU %.3f, largest eye shift %.3f box widths\n",
              compared, double(worstIoU), double(worstEyes));
}

// Byte products run where they were measured to hold: the full-range
// network (the detector's) changes with them, the short-range one keeps the
// float products' bits.
TEST(ByteProducts, OnlyTheFullRangeNetworkTakesThem) {
  const KernelSet* floats = Avx2Kernels();
  const KernelSet* bytes = Avx2Int8Kernels();
  if (!floats || !bytes) GTEST_SKIP() << "this CPU lacks AVX2";
  std::string error;
  const std::vector<testing::Photo> photos = testing::LoadMarkedPhotos(&error);
  ASSERT_FALSE(photos.empty()) << error;
  std::vector<unsigned char> rgb, scaled, bgr;
  int w = 0, h = 0;
  ASSERT_TRUE(testing::LoadRgb(photos[0].path, &rgb, &w, &h));
  ResampleBilinear(rgb.data(), w, h, 256, 192, &scaled);
  ToBgr(scaled.data(), 256, 192, 3, &bgr);
  const std::pair<const Network*, bool> cases[] = {{ShortRangeNetwork(), false},
                                                   {FullRangeNetwork(), true}};
  for (auto [net, changes] : cases) {
    ASSERT_NE(net, nullptr);
    std::vector<float> scores[2], boxes[2];
    const KernelSet* sets[2] = {floats, bytes};
    for (int i = 0; i < 2; ++i)
      RunRaw(ThreadWorkspace(), *net, bgr.data(), 256, 192, 256 * 3, *sets[i], &scores[i], &boxes[i]);
    ASSERT_FALSE(boxes[0].empty());
    ASSERT_EQ(boxes[0].size(), boxes[1].size());
    const bool same = std::memcmp(boxes[0].data(), boxes[1].data(), boxes[0].size() * sizeof(float)) == 0;
    EXPECT_EQ(same, !changes) << (changes ? "full range" : "short range");
  }
}

}  // namespace
}  // namespace ov::detector
