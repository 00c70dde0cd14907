// See decode.h. The anchor rules: cell centres in input pixels, one fixed
// anchor size, box centre = anchor + raw[0..1], size = raw[2..3], keypoint
// k = anchor + raw[4 + 2k .. 5 + 2k].
#include "detector/decode.h"

#include <algorithm>
#include <cmath>

namespace ov::detector {

float Sigmoid(float x) {
  x = std::min(std::max(x, -100.0f), 100.0f);
  return 1.0f / (1.0f + std::exp(-x));
}

float IoU(const Face& a, const Face& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Each extent is clamped before multiplying: for boxes apart in both directions, two negative
  // extents would otherwise give a positive area.
  float inter = std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0);
  float uni = a.w * a.h + b.w * b.h - inter;
  return uni > 0 ? inter / uni : 0.0f;
}

void DecodeHeads(const Network& net, const Plan& plan, float* arena, float minScore,
                 std::vector<Face>* out) {
  // The threshold is turned into a logit once, so the exponential runs only for anchors that pass:
  // 0.3 becomes ln(0.3 / 0.7), about -0.85. minScore must lie strictly between 0 and 1.
  const float minLogit = std::log(minScore / (1.0f - minScore));
  for (const Head& h : net.heads()) {
    const TensorView cls = net.View(plan, arena, h.cls);
    const TensorView reg = net.View(plan, arena, h.reg);
    for (int y = 0; y < cls.h; ++y)
      for (int x = 0; x < cls.w; ++x)
        for (int a = 0; a < h.anchors; ++a) {
          const size_t cell = size_t(y) * cls.w + x;
          const float raw = cls.data[cell * cls.cs + a];
          // Written as a negation so that a NaN logit is dropped too.
          if (!(raw >= minLogit)) continue;
          // Each anchor owns 16 regressor values: four for the box, twelve for the six keypoints.
          const float* r = reg.data + cell * reg.cs + 16 * a;
          // With stride 8, column 2 has its centre at 2.5 * 8 = 20 input pixels.
          const float ax = (float(x) + 0.5f) * float(h.stride);
          const float ay = (float(y) + 0.5f) * float(h.stride);
          Face f;
          f.score = Sigmoid(raw);
          f.w = r[2];
          f.h = r[3];
          f.x = ax + r[0] - 0.5f * f.w;
          f.y = ay + r[1] - 0.5f * f.h;
          for (int k = 0; k < 6; ++k) {
            f.kp[2 * k] = ax + r[4 + 2 * k];
            f.kp[2 * k + 1] = ay + r[5 + 2 * k];
          }
          // The negated test also rejects NaN sizes; an infinite size shows up as a non-finite
          // corner.
          if (!(f.w > 0 && f.h > 0) || !std::isfinite(f.x) || !std::isfinite(f.y)) continue;
          out->push_back(f);
        }
  }
}

// MediaPipe's weighted non-maximum suppression: the best remaining candidate
// and every other one overlapping it by IoU > 0.3 are averaged, weighted by
// score; the result keeps the best score.
void MergeCandidates(std::vector<Face>& c, std::vector<Face>* merged, std::vector<char>* used) {
  // Best first, so the first unused candidate is the top of its group and the merged list comes
  // out in score order.
  std::sort(c.begin(), c.end(), [](const Face& a, const Face& b) { return a.score > b.score; });
  merged->clear();
  used->assign(c.size(), 0);
  for (size_t i = 0; i < c.size(); ++i) {
    if ((*used)[i]) continue;
    float total = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, kp[12] = {};
    for (size_t j = i; j < c.size(); ++j) {
      // Overlap is measured against the group's best candidate, not the running average, so a box
      // that overlaps only another member starts a group of its own.
      if ((*used)[j] || (j != i && IoU(c[i], c[j]) <= 0.3f)) continue;
      (*used)[j] = 1;
      const float s = c[j].score;
      total += s;
      x0 += s * c[j].x;
      y0 += s * c[j].y;
      // Right and bottom edges are averaged, not sizes, and the size is recovered afterwards. For
      // left edges 10 and 15 with scores 0.9 and 0.6, the result is (9 + 9) / 1.5 = 12.
      x1 += s * (c[j].x + c[j].w);
      y1 += s * (c[j].y + c[j].h);
      for (int k = 0; k < 12; ++k) kp[k] += s * c[j].kp[k];
    }
    Face f;
    f.score = c[i].score;
    f.x = x0 / total;
    f.y = y0 / total;
    f.w = x1 / total - f.x;
    f.h = y1 / total - f.y;
    for (int k = 0; k < 12; ++k) f.kp[k] = kp[k] / total;
    merged->push_back(f);
  }
}

}  // namespace ov::detector
