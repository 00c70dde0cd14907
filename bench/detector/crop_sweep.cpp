// How the crop pass's settings change what the detector finds, on more than
// the two budgets the accuracy test checks: the marked photos at seven
// capture budgets from 160 x 120 to 960 x 540, each as it is and mirrored.
// For each setting it prints the faces at least 20 px tall that were missed
// (no detection with score >= 45 and box IoU >= 0.5), the detections with
// score >= 45 on no marked face, the eye errors in eye distances, and the
// median time of one detection at 320 x 240 (the settings take turns, so
// that the machine's drift is shared).
//
//   ov_detector_crop_sweep [SIDE CONTEXT | off | every | five | default | below PX CONTEXT |
//                           certain SCORE CROPS BUDGET]...
//   ov_detector_crop_sweep certainty
//
// OV_SWEEP_KERNELS=NAME: that kernel set (by its name, e.g. avx2int8)
// instead of the best one, where the CPU runs it.
// five: the best five certain faces cropped whatever the crowd, certain at
// 0.75 (the setting before crowds were held to the budget).
// Without arguments: every face judged and cropped (the previous default),
// five, the built-in setting, smaller and tighter crops, and no crop pass.
// `certainty` prints the crop's verdicts per whole-frame score instead.
// Figures only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "detector/decode.h"
#include "detector/detector.h"
#include "detector/frame.h"
#include "detector/kernels_reference.h"
#include "detector/refine.h"
#include "detector/workspace.h"
#include "crowd.h"
#include "photos.h"

namespace {

using namespace ov::detector;
using ov::detector::testing::MarkedFace;
using ov::detector::testing::Photo;

const KernelSet& SweepKernels() {
  static const KernelSet* chosen = [] {
    const char* wanted = std::getenv("OV_SWEEP_KERNELS");
    std::vector<const KernelSet*> sets = RunnableKernelSets();
    sets.push_back(Avx2Int8Kernels());
    sets.push_back(VnniInt8Kernels());
    sets.push_back(Avx512Int8Kernels());
    for (const KernelSet* k : sets)
      if (k && wanted && std::string(wanted) == k->name) return k;
    return &BestKernels();
  }();
  return *chosen;
}

struct Setting {
  std::string name;
  DetectorSetup setup;
};

// Median milliseconds of one detection per setting on the photos at 320 x 240.
std::vector<double> TimeAt320(const std::vector<Photo>& photos, const std::vector<Setting>& settings) {
  constexpr int cw = 320, ch = 240;
  std::vector<std::vector<unsigned char>> frames;
  for (const Photo& p : photos) {
    std::vector<unsigned char> rgb, scaled, bgr;
    int w = 0, h = 0;
    if (!ov::detector::testing::LoadRgb(p.path, &rgb, &w, &h)) continue;
    ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
    ToBgr(scaled.data(), cw, ch, 3, &bgr);
    frames.push_back(bgr);
  }
  Workspace& ws = ThreadWorkspace();
  std::vector<std::vector<double>> rounds(settings.size());
  for (int round = 0; round < 31; ++round)
    for (size_t i = 0; i < settings.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      for (const auto& f : frames)
        DetectFaces(ws, f.data(), cw, ch, cw * 3, SweepKernels(), settings[i].setup);
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      if (round > 0) rounds[i].push_back(took.count() / double(std::max<size_t>(frames.size(), 1)));
    }
  std::vector<double> medians;
  for (auto& r : rounds) {
    std::sort(r.begin(), r.end());
    medians.push_back(r[r.size() / 2]);
  }
  return medians;
}

struct Tally {
  int faces = 0, missed = 0, falsePositives = 0, eyesOff = 0;
  std::vector<float> eyeErrors;
};

// A marked box as a detection, for the detector's own IoU.
Face BoxOf(const MarkedFace& m) {
  Face f;
  f.x = m.box[0];
  f.y = m.box[1];
  f.w = m.box[2] - m.box[0];
  f.h = m.box[3] - m.box[1];
  return f;
}

void MirrorRgb(std::vector<unsigned char>* rgb, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x)
      for (int c = 0; c < 3; ++c)
        std::swap((*rgb)[(size_t(y) * w + x) * 3 + c], (*rgb)[(size_t(y) * w + (w - 1 - x)) * 3 + c]);
}

// The marks in frame pixels; mirrored, the image-left eye is the other one.
MarkedFace ToFrame(MarkedFace m, int w, bool mirrored, float sx, float sy) {
  if (mirrored) {
    const MarkedFace o = m;
    m.box[0] = float(w) - o.box[2];
    m.box[2] = float(w) - o.box[0];
    m.eyes[0] = float(w) - o.eyes[2];
    m.eyes[1] = o.eyes[3];
    m.eyes[2] = float(w) - o.eyes[0];
    m.eyes[3] = o.eyes[1];
  }
  for (int i = 0; i < 4; ++i) {
    m.box[i] *= (i % 2 ? sy : sx);
    m.eyes[i] *= (i % 2 ? sy : sx);
  }
  return m;
}

void Score(const std::vector<Face>& found, const std::vector<MarkedFace>& marks, Tally* t) {
  for (const MarkedFace& m : marks) {
    if (m.ignore || m.box[3] - m.box[1] < 20.0f) continue;
    ++t->faces;
    const float eyeDist = std::hypot(m.eyes[2] - m.eyes[0], m.eyes[3] - m.eyes[1]);
    float best = -1, e0 = 0, e1 = 0;
    for (const Face& f : found) {
      if (f.score < 0.45f || IoU(f, BoxOf(m)) < 0.5f) continue;
      const float a = std::hypot(f.kp[0] - m.eyes[0], f.kp[1] - m.eyes[1]) / eyeDist;
      const float b = std::hypot(f.kp[2] - m.eyes[2], f.kp[3] - m.eyes[3]) / eyeDist;
      if (best < 0 || std::max(a, b) < best) {
        best = std::max(a, b);
        e0 = a;
        e1 = b;
      }
    }
    if (best < 0) {
      ++t->missed;
      continue;
    }
    t->eyeErrors.push_back(e0);
    t->eyeErrors.push_back(e1);
    if (best > 0.25f) ++t->eyesOff;
  }
  for (const Face& f : found) {
    if (f.score < 0.45f) continue;
    bool onFace = false;
    for (const MarkedFace& m : marks) onFace = onFace || IoU(f, BoxOf(m)) >= 0.3f;
    if (!onFace) ++t->falsePositives;
  }
}

std::vector<Setting> Settings(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) args = {"every", "five", "default", "96", "1.5", "96", "1.25", "64", "1.5", "64", "1.25", "off"};
  std::vector<Setting> out;
  for (size_t i = 0; i < args.size(); ++i) {
    Setting s{args[i], DefaultSetup()};
    if (args[i] == "off") {
      s.setup.crop.net = nullptr;
    } else if (args[i] == "every") {   // every face judged and cropped (the previous default)
      s.setup = EveryFaceSetup();
    } else if (args[i] == "five") {
      s.setup = FiveEyeCropsSetup();
    } else if (args[i] == "default") {
    } else if (args[i] == "below" && i + 2 < args.size()) {   // faces narrower take a 64 px crop
      s.setup.crop.smallCropBelow = float(std::atof(args[i + 1].c_str()));
      s.setup.crop.smallSizeContext = float(std::atof(args[i + 2].c_str()));
      s.name = "64 px < " + args[i + 1] + ", " + args[i + 2] + "x";
      i += 2;
    } else if (args[i] == "certain" && i + 3 < args.size()) {   // certain score, eye crops, budget
      s.setup.crop.certain = float(std::atof(args[i + 1].c_str()));
      s.setup.crop.eyeCrops = std::atoi(args[i + 2].c_str());
      s.setup.crop.eyeBudget = float(std::atof(args[i + 3].c_str()));
      s.name = "certain " + args[i + 1] + " " + args[i + 2] + " " + args[i + 3];
      i += 3;
    } else if (i + 1 < args.size()) {
      s.setup.crop.size = std::atoi(args[i].c_str());
      s.setup.crop.context = float(std::atof(args[i + 1].c_str()));
      s.name = args[i] + " px, " + args[i + 1] + "x box";
      ++i;
    }
    out.push_back(s);
  }
  return out;
}

// Drops `cut` pixels from the left and the top: the same photo at another
// phase of the network's anchor grid.
void CutTopLeft(std::vector<unsigned char>* rgb, int* w, int* h, int cut) {
  if (cut <= 0) return;
  const int nw = *w - cut, nh = *h - cut;
  std::vector<unsigned char> out(size_t(nw) * size_t(nh) * 3);
  for (int y = 0; y < nh; ++y)
    std::copy_n(rgb->data() + (size_t(y + cut) * size_t(*w) + size_t(cut)) * 3, size_t(nw) * 3,
                out.data() + size_t(y) * size_t(nw) * 3);
  *rgb = std::move(out);
  *w = nw;
  *h = nh;
}

// `certainty`: every whole-frame candidate of the marked photos (plain,
// mirrored and shifted, at the seven budgets) through the crop pass alone:
// per whole-frame score band, how many the crop confirms and rejects, on a
// marked face and elsewhere, and the eye error of the whole-frame candidate
// against the refined face. Shows above which score the crop's verdict is
// certain and what the whole-frame eyes alone cost there.
int Certainty(const std::vector<Photo>& photos, const long* budgets, int nBudgets) {
  constexpr int kBands = 14;   // 0.30 .. 1.00 in steps of 0.05
  struct Band {
    int onKept = 0, onDropped = 0, offKept = 0, offDropped = 0;
    double eyeWhole = 0, eyeCrop = 0;
    int eyes = 0;
  } bands[kBands];
  float highestDropped = 0, highestOffKept = 0, highestOff = 0;
  Workspace& ws = ThreadWorkspace();
  DetectorSetup wholeOnly = DefaultSetup();
  wholeOnly.crop.net = nullptr;
  const CropPass crop = EveryFaceSetup().crop;   // every candidate judged
  for (const Photo& p : photos) {
    std::vector<unsigned char> original;
    int ow = 0, oh = 0;
    if (!ov::detector::testing::LoadRgb(p.path, &original, &ow, &oh)) continue;
    for (int cut : {0, 7, 19})
      for (bool mirrored : {false, true}) {
        std::vector<unsigned char> rgb = original;
        int w = ow, h = oh;
        if (mirrored) MirrorRgb(&rgb, w, h);
        CutTopLeft(&rgb, &w, &h, cut);
        for (int b = 0; b < nBudgets; ++b) {
          int cw = 0, ch = 0;
          CaptureSize(w, h, budgets[b], &cw, &ch);
          std::vector<unsigned char> scaled, bgr;
          ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
          ToBgr(scaled.data(), cw, ch, 3, &bgr);
          std::vector<MarkedFace> marks;
          for (MarkedFace m : p.faces) {
            m = ToFrame(m, ow, mirrored, 1.0f, 1.0f);
            for (int i = 0; i < 4; ++i) {
              m.box[i] = (m.box[i] - float(cut)) * (i % 2 ? float(ch) / float(h) : float(cw) / float(w));
              m.eyes[i] = (m.eyes[i] - float(cut)) * (i % 2 ? float(ch) / float(h) : float(cw) / float(w));
            }
            marks.push_back(m);
          }
          const std::vector<Face> candidates =
              DetectFaces(ws, bgr.data(), cw, ch, cw * 3, SweepKernels(), wholeOnly);
          for (const Face& c : candidates) {
            std::vector<Face> one{c};
            RefineFaces(ws, bgr.data(), cw, ch, cw * 3, SweepKernels(), crop, &one);
            const bool kept = !one.empty();
            const MarkedFace* on = nullptr;
            for (const MarkedFace& m : marks)
              if (IoU(c, BoxOf(m)) >= 0.3f) on = &m;
            Band& band = bands[std::min(kBands - 1, std::max(0, int((c.score - 0.3f) / 0.05f)))];
            if (on && kept) ++band.onKept;
            if (on && !kept) ++band.onDropped;
            if (!on && kept) ++band.offKept;
            if (!on && !kept) ++band.offDropped;
            if (!kept) highestDropped = std::max(highestDropped, c.score);
            if (!on && kept) highestOffKept = std::max(highestOffKept, c.score);
            if (!on) highestOff = std::max(highestOff, c.score);
            if (on && kept && !on->ignore && on->box[3] - on->box[1] >= 20.0f) {
              const float d = std::hypot(on->eyes[2] - on->eyes[0], on->eyes[3] - on->eyes[1]);
              auto err = [&](const Face& f) {
                return 0.5 * (std::hypot(f.kp[0] - on->eyes[0], f.kp[1] - on->eyes[1]) +
                              std::hypot(f.kp[2] - on->eyes[2], f.kp[3] - on->eyes[3])) / d;
              };
              band.eyeWhole += err(c);
              band.eyeCrop += err(one[0]);
              ++band.eyes;
            }
          }
        }
      }
  }
  std::printf("%-11s %8s %10s %9s %11s %10s %9s\n", "whole score", "on kept", "on dropped",
              "off kept", "off dropped", "eye whole", "eye crop");
  for (int i = 0; i < kBands; ++i) {
    const Band& b = bands[i];
    const double n = std::max(b.eyes, 1);
    std::printf("%.2f-%.2f   %8d %10d %9d %11d %10.4f %9.4f\n", 0.3 + 0.05 * i, 0.35 + 0.05 * i,
                b.onKept, b.onDropped, b.offKept, b.offDropped, b.eyeWhole / n, b.eyeCrop / n);
  }
  // The tiled crowd's candidates: how many a certain score spares the verdict.
  for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 360}}) {
    const std::vector<unsigned char> frame = ov::detector::testing::CrowdFrame(w, h, 24);
    if (frame.empty()) continue;
    int counts[kBands] = {};
    for (const Face& c : DetectFaces(ws, frame.data(), w, h, w * 3, SweepKernels(), wholeOnly))
      ++counts[std::min(kBands - 1, std::max(0, int((c.score - 0.3f) / 0.05f)))];
    std::printf("crowd of 24 at %d x %d, candidates per band:", w, h);
    for (int n : counts) std::printf(" %d", n);
    std::printf("\n");
  }
  std::printf("highest whole-frame score the crop dropped: %.4f; highest kept off a face: %.4f; "
              "highest off a face: %.4f\n",
              highestDropped, highestOffKept, highestOff);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::vector<Photo> photos = ov::detector::testing::LoadMarkedPhotos(&error);
  if (photos.empty()) {
    std::fprintf(stderr, "no marked photos: %s (run scripts/setup)\n", error.c_str());
    return 1;
  }
  const long budgets[] = {160L * 120, 240L * 180, 320L * 240, 480L * 270,
                          640L * 360, 800L * 450, 960L * 540};
  if (argc == 2 && std::string(argv[1]) == "certainty")
    return Certainty(photos, budgets, int(sizeof budgets / sizeof budgets[0]));
  Workspace& ws = ThreadWorkspace();
  const std::vector<Setting> settings = Settings(argc, argv);
  const std::vector<double> ms = TimeAt320(photos, settings);
  std::printf("kernels: %s\n", SweepKernels().name);
  std::printf("%-18s %6s %7s %6s %9s %9s %9s %9s %9s  %s\n", "crop", "faces", "missed", "false",
              "eyes>.25", "eye mean", "eye p90", "eye max", "ms 320",
              "crowd of 24 at 320x240, 640x360: missed false eye mean");
  for (size_t si = 0; si < settings.size(); ++si) {
    const Setting& s = settings[si];
    Tally t;
    for (const Photo& p : photos) {
      std::vector<unsigned char> rgb;
      int w = 0, h = 0;
      if (!ov::detector::testing::LoadRgb(p.path, &rgb, &w, &h)) continue;
      for (bool mirrored : {false, true}) {
        if (mirrored) MirrorRgb(&rgb, w, h);
        for (long budget : budgets) {
          int cw = 0, ch = 0;
          CaptureSize(w, h, budget, &cw, &ch);
          std::vector<unsigned char> scaled, bgr;
          ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
          ToBgr(scaled.data(), cw, ch, 3, &bgr);
          std::vector<MarkedFace> marks;
          for (const MarkedFace& m : p.faces)
            marks.push_back(ToFrame(m, w, mirrored, float(cw) / float(w), float(ch) / float(h)));
          Score(DetectFaces(ws, bgr.data(), cw, ch, cw * 3, SweepKernels(), s.setup), marks, &t);
        }
      }
    }
    std::vector<float>& e = t.eyeErrors;
    std::sort(e.begin(), e.end());
    double sum = 0;
    for (float v : e) sum += v;
    const bool any = !e.empty();
    std::printf("%-18s %6d %7d %6d %9d %9.4f %9.3f %9.3f %9.2f", s.name.c_str(), t.faces,
                t.missed, t.falsePositives, t.eyesOff, any ? sum / double(e.size()) : 0.0,
                any ? e[e.size() * 9 / 10] : 0.0f, any ? e.back() : 0.0f, ms[si]);
    // The tiled crowd, whose certain faces share the crop budget.
    for (auto [cw, ch] : {std::pair{320, 240}, std::pair{640, 360}}) {
      std::vector<MarkedFace> marks;
      const std::vector<unsigned char> frame = ov::detector::testing::CrowdFrame(cw, ch, 24, &marks);
      Tally c;
      Score(DetectFaces(ws, frame.data(), cw, ch, cw * 3, SweepKernels(), s.setup), marks, &c);
      double cs = 0;
      for (float v : c.eyeErrors) cs += v;
      std::printf("  %2d %2d %.4f", c.missed, c.falsePositives,
                  c.eyeErrors.empty() ? 0.0 : cs / double(c.eyeErrors.size()));
    }
    std::printf("\n");
  }
  return 0;
}
