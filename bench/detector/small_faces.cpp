// Small faces: the marked photos shrunk (area average) so that their faces
// are 5 to 13 px wide, each placed at three positions in a 640 x 360 frame of
// the photo's mean colour, as they are, mirrored, and darkened to a third of
// their contrast. Prints, per box width in the capture, the share of faces
// found (a detection with score >= 0.45 and box IoU >= 0.3), the
// detections with score >= 0.45 on no marked face (false: around no marked
// face's centre; loose: around one, any marked face of any size, but with a
// box too far off to match it), for each setting, and what lost the faces
// not found.
//
//   ov_detector_small_faces [every | default | off | certain=SCORE | confirm=SCORE |
//                            context=SIDE | small=PX |
//                            smallcontext=SIDE | certainwidth=PX]...
//
// Figures only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "detector/decode.h"
#include "detector/detector.h"
#include "detector/workspace.h"
#include "photos.h"

namespace {

using namespace ov::detector;
using ov::detector::testing::MarkedFace;
using ov::detector::testing::Photo;

constexpr int kW = 640, kH = 360;

// Area average of an RGB picture to dw x dh (each source pixel weighted by
// its overlap with the destination pixel).
std::vector<float> AreaShrink(const std::vector<unsigned char>& rgb, int sw, int sh, int dw, int dh) {
  std::vector<float> out(size_t(dw) * size_t(dh) * 3, 0.0f);
  const double fx = double(sw) / dw, fy = double(sh) / dh;
  for (int y = 0; y < dh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    for (int x = 0; x < dw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double sum[3] = {0, 0, 0}, total = 0;
      for (int sy = int(y0); sy < std::min(sh, int(std::ceil(y1))); ++sy) {
        const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
        for (int sx = int(x0); sx < std::min(sw, int(std::ceil(x1))); ++sx) {
          const double wgt = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
          for (int c = 0; c < 3; ++c) sum[c] += wgt * rgb[(size_t(sy) * size_t(sw) + size_t(sx)) * 3 + size_t(c)];
          total += wgt;
        }
      }
      for (int c = 0; c < 3; ++c) out[(size_t(y) * size_t(dw) + size_t(x)) * 3 + size_t(c)] = float(sum[c] / total);
    }
  }
  return out;
}

Face BoxOf(const float* box) {
  Face f;
  f.x = box[0];
  f.y = box[1];
  f.w = box[2] - box[0];
  f.h = box[3] - box[1];
  return f;
}

struct Tally {
  int found[3] = {}, faces[3] = {}, falsePositives = 0, loose = 0, frames = 0;
  int lostByNetwork[3] = {}, lostByCrop[3] = {}, lostByScore[3] = {};
};

// One frame: the shrunk photo at (ox, oy), `dark` at a third of its contrast.
void RunFrame(const std::vector<float>& small, int sw, int sh, const std::vector<MarkedFace>& marks,
              float scale, bool mirrored, int photoW, int ox, int oy, bool dark,
              const DetectorSetup& setup, Tally* t) {
  double mean[3] = {0, 0, 0};
  for (size_t i = 0; i < small.size(); ++i) mean[i % 3] += small[i];
  for (double& m : mean) m /= double(small.size() / 3);
  auto tone = [&](double v) {
    v = dark ? 12.0 + v / 3.0 : v;
    return (unsigned char)std::lround(std::min(255.0, std::max(0.0, v)));
  };
  std::vector<unsigned char> bgr(size_t(kW) * kH * 3);
  for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = tone(mean[2 - i % 3]);
  for (int y = 0; y < sh && oy + y < kH; ++y)
    for (int x = 0; x < sw && ox + x < kW; ++x)
      for (int c = 0; c < 3; ++c) {
        const int sx = mirrored ? sw - 1 - x : x;
        bgr[(size_t(oy + y) * kW + size_t(ox + x)) * 3 + size_t(2 - c)] =
            tone(small[(size_t(y) * size_t(sw) + size_t(sx)) * 3 + size_t(c)]);
      }
  std::vector<Face> boxes;
  std::vector<bool> counted;
  for (const MarkedFace& m : marks) {
    float b[4] = {m.box[0] * scale, m.box[1] * scale, m.box[2] * scale, m.box[3] * scale};
    if (mirrored) {
      const float l = float(photoW) * scale - b[2], r = float(photoW) * scale - b[0];
      b[0] = l;
      b[2] = r;
    }
    b[0] += float(ox);
    b[2] += float(ox);
    b[1] += float(oy);
    b[3] += float(oy);
    boxes.push_back(BoxOf(b));
    const float w = b[2] - b[0];
    counted.push_back(!m.ignore && w >= 6.0f && w < 12.0f);
  }
  DetectorSetup wholeOnly = setup;
  wholeOnly.crop.net = nullptr;
  const std::vector<Face> candidates = DetectFaces(ThreadWorkspace(), bgr.data(), kW, kH, kW * 3,
                                                   BestKernels(), wholeOnly);
  const std::vector<Face>& found = DetectFaces(ThreadWorkspace(), bgr.data(), kW, kH, kW * 3,
                                               BestKernels(), setup);
  ++t->frames;
  auto bestOn = [](const std::vector<Face>& list, const Face& box) {
    float best = -1;
    for (const Face& f : list)
      if (IoU(f, box) >= 0.3f) best = std::max(best, f.score);
    return best;
  };
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!counted[i]) continue;
    const int bin = std::min(2, int((boxes[i].w - 6.0f) / 2.0f));
    ++t->faces[bin];
    const float final = bestOn(found, boxes[i]);
    if (final >= 0.45f) {
      ++t->found[bin];
      continue;
    }
    // What lost it: no whole-frame candidate (score >= 0.3 on it), the crop
    // dropping the candidate, or a final score below 0.45.
    if (bestOn(candidates, boxes[i]) < 0) ++t->lostByNetwork[bin];
    else if (final < 0) ++t->lostByCrop[bin];
    else ++t->lostByScore[bin];
  }
  for (const Face& f : found) {
    if (f.score < 0.45f) continue;
    bool onFace = false, aroundFace = false;
    for (const Face& b : boxes) {
      onFace = onFace || IoU(f, b) >= 0.3f;
      const float cx = b.x + 0.5f * b.w, cy = b.y + 0.5f * b.h;
      aroundFace = aroundFace || (cx > f.x && cx < f.x + f.w && cy > f.y && cy < f.y + f.h);
    }
    if (!onFace && aroundFace) ++t->loose;
    if (!onFace && !aroundFace) ++t->falsePositives;
    if (!onFace && std::getenv("OV_SMALL_FACES_VERBOSE")) {
      float nearest = 0, nw = 0;
      for (const Face& b : boxes)
        if (IoU(f, b) > nearest) {
          nearest = IoU(f, b);
          nw = b.w;
        }
      if (const char* dump = std::getenv("OV_SMALL_FACES_DUMP")) {   // the frame, to look at
        if (FILE* out = std::fopen(dump, "wb")) {
          std::fprintf(out, "P6 %d %d 255\n", kW, kH);
          for (size_t i = 0; i < bgr.size(); i += 3) {
            const unsigned char px[3] = {bgr[i + 2], bgr[i + 1], bgr[i]};
            std::fwrite(px, 1, 3, out);
          }
          std::fclose(out);
        }
      }
      std::printf("  false: score %.3f box %.1f %.1f %.1f x %.1f; nearest marked IoU %.2f (%.1f px)\n",
                  double(f.score), double(f.x), double(f.y), double(f.w), double(f.h), double(nearest),
                  double(nw));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::vector<Photo> photos = ov::detector::testing::LoadMarkedPhotos(&error);
  if (photos.empty()) {
    std::fprintf(stderr, "no marked photos: %s (run scripts/setup)\n", error.c_str());
    return 1;
  }
  std::vector<std::string> names(argv + 1, argv + argc);
  if (names.empty()) names = {"every", "default", "small=16"};
  std::printf("%-10s %-6s %7s %8s %8s %8s %7s %7s\n", "setting", "tone", "frames", "6-8 px", "8-10 px",
              "10-12 px", "false", "loose");
  for (const std::string& name : names) {
    DetectorSetup setup = DefaultSetup();
    if (name == "every") {   // every face judged and cropped (the previous default)
      setup = EveryFaceSetup();
    } else if (name.rfind("certain=", 0) == 0) {   // another certain score
      setup.crop.certain = float(std::atof(name.c_str() + 8));
    } else if (name.rfind("certainwidth=", 0) == 0) {   // another width for certainty
      setup.crop.certainWidth = float(std::atof(name.c_str() + 13));
    } else if (name.rfind("confirm=", 0) == 0) {   // another crop score to keep a face
      setup.crop.confirm = float(std::atof(name.c_str() + 8));
    } else if (name.rfind("context=", 0) == 0) {   // another crop side / face side
      setup.crop.context = float(std::atof(name.c_str() + 8));
    } else if (name.rfind("smallcontext=", 0) == 0) {   // the small faces' crop side / face side
      setup.crop.smallContext = float(std::atof(name.c_str() + 13));
    } else if (name.rfind("small=", 0) == 0) {   // the widest face given the small-face crop
      setup.crop.smallFace = float(std::atof(name.c_str() + 6));
    } else if (name == "off") {   // the whole-frame passes alone
      setup.crop.net = nullptr;
    }
    for (bool dark : {false, true}) {
      Tally t;
      for (const Photo& p : photos) {
        std::vector<unsigned char> rgb;
        int w = 0, h = 0;
        if (!ov::detector::testing::LoadRgb(p.path, &rgb, &w, &h)) continue;
        float widest = 0;
        for (const MarkedFace& m : p.faces) widest = std::max(widest, m.box[2] - m.box[0]);
        // The widest face from 6 to 13 px in half-pixel steps; the others fall where they fall.
        for (float target = 6.0f; target <= 13.0f; target += 0.5f) {
          const float scale = target / widest;
          const int sw = std::max(1, int(std::lround(float(w) * scale)));
          const int sh = std::max(1, int(std::lround(float(h) * scale)));
          const std::vector<float> small = AreaShrink(rgb, w, h, sw, sh);
          const float sx = float(sw) / float(w);
          const int positions[3][2] = {{(kW - sw) / 2, (kH - sh) / 2}, {37, 41}, {kW - sw - 90, 203}};
          for (bool mirrored : {false, true})
            for (const auto& pos : positions)
              RunFrame(small, sw, sh, p.faces, sx, mirrored, w, pos[0], std::min(pos[1], kH - sh),
                       dark, setup, &t);
        }
      }
      auto share = [&](int b) { return t.faces[b] ? 100.0 * t.found[b] / t.faces[b] : 0.0; };
      std::printf("%-10s %-6s %7d %5.1f %% %5.1f %% %6.1f %% %7d %7d   (faces %d/%d/%d)\n",
                  name.c_str(), dark ? "dark" : "plain", t.frames, share(0), share(1), share(2),
                  t.falsePositives, t.loose, t.faces[0], t.faces[1], t.faces[2]);
      std::printf("%-17s lost: no candidate %d/%d/%d, crop dropped %d/%d/%d, score < 0.45 %d/%d/%d\n",
                  "", t.lostByNetwork[0], t.lostByNetwork[1], t.lostByNetwork[2], t.lostByCrop[0],
                  t.lostByCrop[1], t.lostByCrop[2], t.lostByScore[0], t.lostByScore[1],
                  t.lostByScore[2]);
    }
  }
  return 0;
}
