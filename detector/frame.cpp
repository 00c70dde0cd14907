// See frame.h.
#include "detector/frame.h"

#include <algorithm>
#include <cmath>

namespace ov::detector {

void CaptureSize(int w, int h, long budget, int* outW, int* outH) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  // The square root turns the area ratio into a factor for each side: 1280 x 720 with a budget of
  // 230400 gives 0.5, hence 640 x 360. A picture within the budget is not enlarged to fill it.
  double s = std::sqrt(double(budget) / (double(w) * double(h)));
  if (s < 1) {
    w = int(w * s);
    h = int(h * s);
  }
  // The width is rounded down to a multiple of 4. The minimum of 64 takes precedence over both
  // budget and aspect.
  w = std::max(w, 64) / 4 * 4;
  h = std::max(h, 64);
  *outW = w;
  *outH = h;
}

void ResampleBilinear(const unsigned char* src, int sw, int sh, int dw, int dh,
                      std::vector<unsigned char>* dst) {
  dst->resize(size_t(dw) * size_t(dh) * 3);
  for (int y = 0; y < dh; ++y) {
    float fy = (float(y) + 0.5f) * float(sh) / float(dh) - 0.5f;
    // Clamping first makes the integer cast a floor and keeps both rows inside the picture: going
    // from 2 rows to 4, output row 0 maps to -0.25 and becomes 0, row 1 maps to 0.25.
    fy = std::min(std::max(fy, 0.0f), float(sh - 1));
    int y0 = int(fy), y1 = std::min(y0 + 1, sh - 1);
    float ty = fy - float(y0);
    for (int x = 0; x < dw; ++x) {
      float fx = (float(x) + 0.5f) * float(sw) / float(dw) - 0.5f;
      fx = std::min(std::max(fx, 0.0f), float(sw - 1));
      int x0 = int(fx), x1 = std::min(x0 + 1, sw - 1);
      float tx = fx - float(x0);
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int yy, int xx) { return float(src[(size_t(yy) * sw + xx) * 3 + c]); };
        float v = (at(y0, x0) * (1 - tx) + at(y0, x1) * tx) * (1 - ty) +
                  (at(y1, x0) * (1 - tx) + at(y1, x1) * tx) * ty;
        (*dst)[(size_t(y) * dw + x) * 3 + c] = (unsigned char)std::lround(v);
      }
    }
  }
}

void ToBgr(const unsigned char* src, int w, int h, int channels, std::vector<unsigned char>* dst) {
  dst->resize(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    const unsigned char* s = src + i * size_t(channels);
    unsigned char* d = dst->data() + i * 3;
    // A fourth channel is ignored; with fewer than three, the first is copied to all outputs as
    // grey.
    if (channels >= 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    } else {
      d[0] = d[1] = d[2] = s[0];
    }
  }
}

}  // namespace ov::detector
