// Accuracy on real photos, through facedetect_cnn exactly as the worker
// calls it: every hand-marked face is found with score >= 45 and box IoU >=
// 0.5; its eyes lie within 0.15 eye distances on average over the photos and
// within 0.25 on every face (the networks place the eyes of faces looking
// down on the upper lid, about 0.2 off); no detection with score >= 45 where
// no face is. At the "Crowd (640)" budget, and at 320 x 240 for the
// faces at least 20 px tall there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
std::vector<Found> Detect(const Photo& photo, long budget, float* sx, float* sy, int* frameW,
                          int* frameH) {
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
  *frameW = cw;
  *frameH = ch;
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

constexpr float kEyeLimitPerFace = 0.25f;
constexpr float kEyeLimitMean = 0.15f;

struct EyeErrors {
  double sum = 0;
  int count = 0;
};

void CheckPhoto(const Photo& photo, long budget, float minHeight, EyeErrors* eyes) {
  float sx = 1, sy = 1;
  int frameW = 0, frameH = 0;
  const std::vector<Found> found = Detect(photo, budget, &sx, &sy, &frameW, &frameH);
  std::vector<MarkedFace> marks;
  for (MarkedFace m : photo.faces) {
    for (int i = 0; i < 4; ++i) {
      m.box[i] *= (i % 2 ? sy : sx);
      m.eyes[i] *= (i % 2 ? sy : sx);
    }
    marks.push_back(m);
  }
  // One row per marked face: the best match's score, overlap and eye errors
  // (in eye distances), so that a change in localisation shows on every face.
  int index = 0;
  for (const MarkedFace& m : marks) {
    if (m.ignore || m.box[3] - m.box[1] < minHeight) continue;
    ++index;
    const float eyeDist = std::hypot(m.eyes[2] - m.eyes[0], m.eyes[3] - m.eyes[1]);
    const Found* best = nullptr;
    float bestErr = 1e9f, bestE0 = 0, bestE1 = 0;
    for (const Found& f : found) {
      if (f.score < 45 || IoU(f.box, m.box) < 0.5f) continue;
      const float e0 = std::hypot(f.eyes[0] - m.eyes[0], f.eyes[1] - m.eyes[1]) / eyeDist;
      const float e1 = std::hypot(f.eyes[2] - m.eyes[2], f.eyes[3] - m.eyes[3]) / eyeDist;
      if (std::max(e0, e1) < bestErr) {
        best = &f;
        bestErr = std::max(e0, e1);
        bestE0 = e0;
        bestE1 = e1;
      }
    }
    char row[200];
    if (best)
      std::snprintf(row, sizeof row, "%-14s %3dx%-3d face %d  %3.0f px  score %3d  IoU %.2f  eyes %.3f %.3f%s\n",
                    photo.name.c_str(), frameW, frameH, index, m.box[2] - m.box[0], best->score,
                    IoU(best->box, m.box), bestE0, bestE1, bestErr <= kEyeLimitPerFace ? "" : "  EYES OFF");
    else
      std::snprintf(row, sizeof row, "%-14s %3dx%-3d face %d  %3.0f px  NOT FOUND\n", photo.name.c_str(),
                    frameW, frameH, index, m.box[2] - m.box[0]);
    std::fputs(row, stdout);
    if (best) {
      eyes->sum += bestE0 + bestE1;
      eyes->count += 2;
    }
    EXPECT_TRUE(best && bestErr <= kEyeLimitPerFace)
        << photo.name << ": face at " << m.box[0] << "," << m.box[1] << " - " << m.box[2] << ","
        << m.box[3] << (best ? " found with the eyes off" : " not found");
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
  EyeErrors eyes;
  for (const Photo& p : photos_) CheckPhoto(p, 640L * 360, 0.0f, &eyes);
  ASSERT_GT(eyes.count, 0);
  EXPECT_LE(eyes.sum / eyes.count, kEyeLimitMean);
}

TEST_F(MarkedPhotos, FacesAtLeast20PxFoundAt320x240) {
  EyeErrors eyes;
  for (const Photo& p : photos_) CheckPhoto(p, 320L * 240, 20.0f, &eyes);
  ASSERT_GT(eyes.count, 0);
  EXPECT_LE(eyes.sum / eyes.count, kEyeLimitMean);
}

}  // namespace
}  // namespace ov::detector
