// Accuracy on real photos, through facedetect_cnn exactly as the worker
// calls it: every hand-marked face is found with score >= 45, box IoU >= 0.5
// and both eyes within 0.15 eye distances; no detection with score >= 45
// where no face is. At the "Crowd (640)" budget, and at 320 x 240 for the
// faces at least 20 px tall there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "detector/facedetect.h"
#include "detector/frame.h"
#include "photos.h"

namespace ov::detector {
namespace {

using testing::MarkedFace;
using testing::Photo;

struct Found {
  int score;
  float box[4];   // left, top, right, bottom
  float eyes[4];
};

float IoU(const float* a, const float* b) {
  float x0 = std::max(a[0], b[0]), y0 = std::max(a[1], b[1]);
  float x1 = std::min(a[2], b[2]), y1 = std::min(a[3], b[3]);
  float inter = std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0);
  float uni = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter;
  return uni > 0 ? inter / uni : 0;
}

// Scales the photo to the budget like the capture and runs the detector.
std::vector<Found> Detect(const Photo& photo, long budget, float* sx, float* sy) {
  std::vector<unsigned char> rgb, scaled, bgr;
  int w = 0, h = 0;
  if (!testing::LoadRgb(photo.path, &rgb, &w, &h)) {
    ADD_FAILURE() << "cannot read " << photo.path << " (run scripts/setup)";
    return {};
  }
  int cw = 0, ch = 0;
  CaptureSize(w, h, budget, &cw, &ch);
  ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
  ToBgr(scaled.data(), cw, ch, 3, &bgr);
  *sx = float(cw) / float(w);
  *sy = float(ch) / float(h);
  std::vector<unsigned char> buffer(kFaceDetectBufferBytes, 0);
  int* r = facedetect_cnn(buffer.data(), bgr.data(), cw, ch, cw * 3);
  EXPECT_NE(r, nullptr);
  std::vector<Found> found;
  if (!r) return found;
  for (int i = 0; i < r[0]; ++i) {
    int16_t v[16];
    std::memcpy(v, buffer.data() + 4 + 32 * size_t(i), 32);
    Found f{v[0], {float(v[1]), float(v[2]), float(v[1] + v[3]), float(v[2] + v[4])},
            {float(v[5]), float(v[6]), float(v[7]), float(v[8])}};
    found.push_back(f);
  }
  return found;
}

void CheckPhoto(const Photo& photo, long budget, float minHeight) {
  float sx = 1, sy = 1;
  const std::vector<Found> found = Detect(photo, budget, &sx, &sy);
  std::vector<MarkedFace> marks;
  for (MarkedFace m : photo.faces) {
    for (int i = 0; i < 4; ++i) {
      m.box[i] *= (i % 2 ? sy : sx);
      m.eyes[i] *= (i % 2 ? sy : sx);
    }
    marks.push_back(m);
  }
  for (const MarkedFace& m : marks) {
    if (m.ignore || m.box[3] - m.box[1] < minHeight) continue;
    const float eyeDist = std::hypot(m.eyes[2] - m.eyes[0], m.eyes[3] - m.eyes[1]);
    bool ok = false;
    std::string near;
    for (const Found& f : found) {
      if (f.score < 45 || IoU(f.box, m.box) < 0.5f) continue;
      float e0 = std::hypot(f.eyes[0] - m.eyes[0], f.eyes[1] - m.eyes[1]);
      float e1 = std::hypot(f.eyes[2] - m.eyes[2], f.eyes[3] - m.eyes[3]);
      near += " score " + std::to_string(f.score) + " IoU " + std::to_string(IoU(f.box, m.box)) +
              " eye errors " + std::to_string(e0 / eyeDist) + ", " + std::to_string(e1 / eyeDist) + ";";
      if (e0 <= 0.15f * eyeDist && e1 <= 0.15f * eyeDist) ok = true;
    }
    EXPECT_TRUE(ok) << photo.name << ": face at " << m.box[0] << "," << m.box[1] << " - "
                    << m.box[2] << "," << m.box[3] << " not found;" << near;
  }
  for (const Found& f : found) {
    if (f.score < 45) continue;
    bool onFace = false;
    for (const MarkedFace& m : marks) onFace = onFace || IoU(f.box, m.box) >= 0.3f;
    EXPECT_TRUE(onFace) << photo.name << ": false positive, score " << f.score << " at "
                        << f.box[0] << "," << f.box[1] << " - " << f.box[2] << "," << f.box[3];
  }
}

class MarkedPhotos : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    photos_ = testing::LoadMarkedPhotos(&err);
    ASSERT_FALSE(photos_.empty()) << err;
  }
  std::vector<Photo> photos_;
};

TEST_F(MarkedPhotos, EveryFaceFoundAtCrowdBudget) {
  for (const Photo& p : photos_) CheckPhoto(p, 640L * 360, 0.0f);
}

TEST_F(MarkedPhotos, FacesAtLeast20PxFoundAt320x240) {
  for (const Photo& p : photos_) CheckPhoto(p, 320L * 240, 20.0f);
}

}  // namespace
}  // namespace ov::detector
