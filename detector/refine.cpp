// The crop pass. Why a second look at each face:
//
// Over the whole frame the network sees a face at whatever size it happens
// to have (12 px to a few hundred) and at whatever tilt, and its keypoints
// come from anchors up to a cell away: small, tilted and looking-down faces
// get eye points off by a fifth of the eye distance, and now and then a
// face-like texture (a railing, a pattern) scores just above the threshold.
// Running the network again on a crop centred on the candidate, turned
// upright by the candidate's eye line and resampled so that the face is
// 64 px wide (the middle of the full-range network's 12 to 95 px range) puts
// the face where the network sees best: centred, level, at a favourable
// scale, whatever its size in the frame. Its score is a second, independent
// judgement: a candidate the crop does not confirm is dropped.
//
// The crop is also mirrored. The network's keypoint errors on one face are
// not symmetric (a head turned or bent one way pulls them one way); in the
// mirror image they pull the other way, so the mean of the whole-frame
// estimate and the mirrored crop's estimate has less of both errors than
// either, and less than the unmirrored crop's (measured on the marked test
// photos: mean eye error 0.088 -> 0.081 eye distances, worst 0.26 -> 0.20).
// The short-range network, made for 128 x 128 face crops, was tried too: its
// eye points were worse than the whole-frame full-range ones.
//
// The crop is sampled from the frame facedetect_cnn receives (bilinear,
// clamped at the edges; several samples per crop pixel when the face is
// larger than the crop needs, so that large faces are not aliased; where
// every tap lies inside, from a float copy of the frame pixels under the
// crop, which takes a third off the sampling). The
// full-range network on 96 x 96 costs about 26 million multiply-adds, a
// third of a millisecond per face with bfloat16 products, a tenth of the
// whole-frame passes at 320 x 240. Only the best crop.maxFaces faces are
// refined, which bounds the cost of a crowded frame; a face the whole frame
// already rates as certain needs no verdict, only its eyes. A frame of a few
// faces crops each of them; beyond that the few crops granted outside the
// budget fade out, and the frame's crops, the verdicts' first, stay within
// a budget of crop pixels per frame pixel: a crowd's certain faces keep
// their whole-frame eyes (about a fifth more eye error on the marked
// photos), and 24 faces cost little more than the whole-frame passes.
#include "detector/refine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detector/decode.h"
#include "detector/workspace.h"

namespace ov::detector {
namespace {

// The square crop: centre (cx, cy) and unit vectors of its axes in frame
// pixels, `scale` frame pixels per crop pixel, `size` crop pixels a side.
struct CropFrame {
  float cx, cy, cosA, sinA, scale;
  int size;
  bool mirror;
  // A crop point's frame position is a column term minus (x) or plus (y) a
  // row term: the crop is a rotation and a scale.
  void Column(float u, float* x, float* y) const {
    const float du = (mirror ? 0.5f * float(size) - u : u - 0.5f * float(size)) * scale;
    *x = cx + cosA * du;
    *y = cy + sinA * du;
  }
  void Row(float v, float* x, float* y) const {
    const float dv = (v - 0.5f * float(size)) * scale;
    *x = sinA * dv;
    *y = cosA * dv;
  }
  // Crop (network input) pixels to frame pixels.
  void ToFrame(float u, float v, float* x, float* y) const {
    float ux, uy, vx, vy;
    Column(u, &ux, &uy);
    Row(v, &vx, &vy);
    *x = ux - vx;
    *y = uy + vy;
  }
};

// One pixel's three channels (and a zero) as a 4-lane vector: the bilinear
// arithmetic of the three channels in one go, lane by lane the same IEEE
// operations as one channel at a time.
typedef float Px __attribute__((vector_size(16)));
inline Px Load(const unsigned char* p) {
#if defined(__SSE2__)
  // The three bytes widened in integer lanes and converted at once: the same
  // values, a third of the conversions.
  const __m128i z = _mm_setzero_si128();
  const __m128i b = _mm_cvtsi32_si128(int(p[0]) | int(p[1]) << 8 | int(p[2]) << 16);
  return Px(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, z), z)));
#else
  return Px{float(p[0]), float(p[1]), float(p[2]), 0.0f};
#endif
}

// Two neighbouring pixels (p and p + 3) from one six-byte read. Lane 3 of
// the first holds the second's blue, which no caller reads.
inline void LoadPair(const unsigned char* p, Px* first, Px* second) {
#if defined(__SSE2__)
  uint32_t lo;
  uint16_t hi;
  std::memcpy(&lo, p, 4);
  std::memcpy(&hi, p + 4, 2);
  const __m128i z = _mm_setzero_si128();
  const __m128i w = _mm_unpacklo_epi8(_mm_insert_epi16(_mm_cvtsi32_si128(int(lo)), hi, 2), z);
  *first = Px(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, z)));
  *second = Px(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(w, 6), z)));
#else
  *first = Load(p);
  *second = Load(p + 3);
#endif
}

struct SampleArgs {
  const unsigned char* bgr;
  int width, height, step, size, n;
  float k;   // 1 / (127.5 n^2)
  const float *colX, *colY, *rowX, *rowY;
  float* dst;
  // The frame's pixels under the crop as floats (see SamplePatchLoop):
  // pixel (px0, py0) first, patchStep floats a row.
  const float* patch;
  int px0, py0;
  size_t patchStep;
};

// The inside case of SampleLoop read from a float copy of the frame's
// pixels under the crop: each tap pair is two plain four-float loads instead
// of six bytes unpacked and converted, and a crop of a small face reads far
// fewer frame pixels than it takes samples. The same positions, weights and
// operations, so the same values.
template <int kN>
void SamplePatchLoop(const SampleArgs& a) {
  const int n = kN > 0 ? kN : a.n;
  auto load = [](const float* p) {
    Px v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  for (int v = 0; v < a.size; ++v)
    for (int u = 0; u < a.size; ++u) {
      Px sum = {0, 0, 0, 0};
      for (int sv = v * n; sv < v * n + n; ++sv)
        for (int su = u * n; su < u * n + n; ++su) {
          const float x = a.colX[su] - a.rowX[sv] - 0.5f;
          const float y = a.colY[su] + a.rowY[sv] - 0.5f;
          const int x0 = int(x), y0 = int(y);
          const float tx = x - float(x0), ty = y - float(y0);
          const float* r0 = a.patch + size_t(y0 - a.py0) * a.patchStep + size_t(x0 - a.px0) * 3;
          const float* r1 = r0 + a.patchStep;
          const Px p00 = load(r0), p01 = load(r0 + 3), p10 = load(r1), p11 = load(r1 + 3);
          const Px top = p00 + (p01 - p00) * tx;
          sum += top + ((p10 + (p11 - p10) * tx) - top) * ty;
        }
      float* o = a.dst + (size_t(v) * size_t(a.size) + size_t(u)) * 3;
      o[0] = sum[2] * a.k - 1.0f;   // BGR to RGB
      o[1] = sum[1] * a.k - 1.0f;
      o[2] = sum[0] * a.k - 1.0f;
    }
}

// Copies frame pixels [x0, x1] x [y0, y1] as floats, one zero float after
// each row (read by the last pixel's four-float load, never used).
void CopyPatch(const unsigned char* bgr, int step, int x0, int x1, int y0, int y1,
               std::vector<float>* patch, size_t* rowFloats) {
  const size_t row = size_t(x1 - x0 + 1) * 3;
  *rowFloats = row + 1;
  patch->resize(*rowFloats * size_t(y1 - y0 + 1));
  float* d = patch->data();
  for (int y = y0; y <= y1; ++y, d += *rowFloats) {
    const unsigned char* s = bgr + size_t(y) * size_t(step) + size_t(x0) * 3;
    for (size_t i = 0; i < row; ++i) d[i] = float(s[i]);
    d[row] = 0.0f;
  }
}

// The sampling loop of SampleCrop. kInside: every tap is known to lie in the
// frame, so no clamping; kN: the samples per axis when fixed (0: a.n).
template <bool kInside, int kN>
void SampleLoop(const SampleArgs& a) {
  const int n = kN > 0 ? kN : a.n;
  for (int v = 0; v < a.size; ++v)
    for (int u = 0; u < a.size; ++u) {
      Px sum = {0, 0, 0, 0};
      for (int sv = v * n; sv < v * n + n; ++sv)
        for (int su = u * n; su < u * n + n; ++su) {
          // Pixel centres are at i + 0.5.
          float x = a.colX[su] - a.rowX[sv] - 0.5f;
          float y = a.colY[su] + a.rowY[sv] - 0.5f;
          int x0, y0, x1, y1;
          if constexpr (kInside) {
            x0 = int(x);
            y0 = int(y);
            x1 = x0 + 1;
            y1 = y0 + 1;
          } else {
            x = std::min(std::max(x, 0.0f), float(a.width - 1));
            y = std::min(std::max(y, 0.0f), float(a.height - 1));
            x0 = std::min(int(x), a.width - 1);
            y0 = std::min(int(y), a.height - 1);
            x1 = std::min(x0 + 1, a.width - 1);
            y1 = std::min(y0 + 1, a.height - 1);
          }
          const float tx = x - float(x0), ty = y - float(y0);
          const unsigned char* r0 = a.bgr + size_t(y0) * size_t(a.step);
          const unsigned char* r1 = a.bgr + size_t(y1) * size_t(a.step);
          Px p00, p01, p10, p11;
          if (x1 > x0) {
            LoadPair(r0 + 3 * x0, &p00, &p01);
            LoadPair(r1 + 3 * x0, &p10, &p11);
          } else {   // the right edge: both taps on the last column
            p00 = p01 = Load(r0 + 3 * x0);
            p10 = p11 = Load(r1 + 3 * x0);
          }
          const Px top = p00 + (p01 - p00) * tx;
          sum += top + ((p10 + (p11 - p10) * tx) - top) * ty;
        }
      float* o = a.dst + (size_t(v) * size_t(a.size) + size_t(u)) * 3;
      o[0] = sum[2] * a.k - 1.0f;   // BGR to RGB
      o[1] = sum[1] * a.k - 1.0f;
      o[2] = sum[0] * a.k - 1.0f;
    }
}

// Fills the network input (size x size x 3, RGB in [-1, 1]) from the frame.
// The column and row terms of the sample positions are tabled once per crop
// in `axes`, so that a sample costs one subtraction and one addition instead
// of a ToFrame.
void SampleCrop(const unsigned char* bgr, int width, int height, int step, const CropFrame& c,
                bool usePatch, std::vector<float>* axes, std::vector<float>* patch, float* dst) {
  const int n = std::min(4, std::max(1, int(std::ceil(c.scale - 0.25f))));   // samples per axis
  const float k = 1.0f / (127.5f * float(n * n));
  const int m = c.size * n;
  axes->resize(size_t(4 * m));
  float* colX = axes->data();   // column terms of sample column i
  float* colY = colX + m;
  float* rowX = colY + m;       // row terms of sample row i
  float* rowY = rowX + m;
  for (int i = 0; i < m; ++i) {
    const float t = float(i / n) + (float(i % n) + 0.5f) / float(n);
    c.Column(t, &colX[i], &colY[i]);
    c.Row(t, &rowX[i], &rowY[i]);
  }
  // Where every sample's four taps lie inside the frame (the usual crop),
  // the clamping can be left out: the same positions and weights. The
  // bounds of the computed positions follow from the tables' extremes, as
  // rounding is monotonic; a NaN fails the test and takes the clamped loop.
  const auto [colX0, colX1] = std::minmax_element(colX, colX + m);
  const auto [colY0, colY1] = std::minmax_element(colY, colY + m);
  const auto [rowX0, rowX1] = std::minmax_element(rowX, rowX + m);
  const auto [rowY0, rowY1] = std::minmax_element(rowY, rowY + m);
  const bool inside = *colX0 - *rowX1 - 0.5f >= 0.0f && *colX1 - *rowX0 - 0.5f < float(width - 1) &&
                      *colY0 + *rowY0 - 0.5f >= 0.0f && *colY1 + *rowY1 - 0.5f < float(height - 1);
  SampleArgs a{bgr, width, height, step, c.size, n, k, colX, colY, rowX, rowY, dst,
               nullptr, 0, 0, 0};
  if (inside && usePatch) {
    // The frame pixels the taps can reach: from the lowest position's pixel
    // to the one after the highest's (positions are >= 0 inside, so int()
    // is the floor). Large faces' patches are capped: their samples are
    // many per crop pixel and near one another, and the copy would be large.
    const int x0 = int(*colX0 - *rowX1 - 0.5f), x1 = int(*colX1 - *rowX0 - 0.5f) + 1;
    const int y0 = int(*colY0 + *rowY0 - 0.5f), y1 = int(*colY1 + *rowY1 - 0.5f) + 1;
    constexpr long kMaxPatchPixels = 256L * 256;
    if (long(x1 - x0 + 1) * long(y1 - y0 + 1) <= kMaxPatchPixels) {
      CopyPatch(bgr, step, x0, x1, y0, y1, patch, &a.patchStep);
      a.patch = patch->data();
      a.px0 = x0;
      a.py0 = y0;
      if (n == 1) SamplePatchLoop<1>(a);
      else SamplePatchLoop<0>(a);
      return;
    }
  }
  if (inside && n == 1) SampleLoop<true, 1>(a);
  else if (inside) SampleLoop<true, 0>(a);
  else SampleLoop<false, 0>(a);
}

// A crop-pixel face to frame pixels: keypoints through the crop's rotation;
// the box keeps its size (scaled) around its mapped centre, since a face's
// box is drawn in the face's own frame.
Face ToFrame(const Face& f, const CropFrame& c) {
  Face out = f;
  for (int k = 0; k < 6; ++k) {
    // In a mirrored crop the image-left eye (and ear) is the frame's right one.
    static const int kSwap[6] = {1, 0, 2, 3, 5, 4};
    const int d = c.mirror ? kSwap[k] : k;
    c.ToFrame(f.kp[2 * k], f.kp[2 * k + 1], &out.kp[2 * d], &out.kp[2 * d + 1]);
  }
  float mx, my;
  c.ToFrame(f.x + 0.5f * f.w, f.y + 0.5f * f.h, &mx, &my);
  out.w = f.w * c.scale;
  out.h = f.h * c.scale;
  out.x = mx - 0.5f * out.w;
  out.y = my - 0.5f * out.h;
  return out;
}

// Whether the whole frame's view of a face leaves no doubt: a high score on
// a face wide enough for the network's boxes to hold (near its 12 px floor
// they come out up to twice too wide).
bool Certain(const Face& f, const CropPass& crop) {
  return f.score >= crop.certain && f.w >= crop.certainWidth;
}

}  // namespace

void RefineFaces(Workspace& ws, const unsigned char* bgr, int width, int height, int step,
                 const KernelSet& kernels, const CropPass& crop, std::vector<Face>* faces) {
  if (!crop.net || faces->empty()) return;
  const Network& net = *crop.net;
  const int multiple = net.sizeMultiple();
  auto side = [&](int s) { return std::max(multiple, s / multiple * multiple); };
  // Faces narrower than crop.smallCropBelow take the smaller crop.
  const bool twoSides = crop.smallCropBelow > 0;
  const int sizes[2] = {side(crop.size), side(twoSides ? crop.smallSize : crop.size)};
  // Both plans first, then their addresses: a new plan may move the others.
  if (!ws.PlanFor(net, sizes[0], sizes[0]) || !ws.PlanFor(net, sizes[1], sizes[1])) return;
  const Plan* plans[2] = {ws.PlanFor(net, sizes[0], sizes[0]), ws.PlanFor(net, sizes[1], sizes[1])};
  // Crops run kCropBatch at a time, sharing the reads of the network's
  // weights (Network::RunBatch); each crop's result is what it gets alone.
  // (Eight at a time measured no faster on a crowd.)
  constexpr int kCropBatch = 4;
  const size_t floats = std::max(plans[0]->arenaFloats, plans[1]->arenaFloats);
  const size_t stride = (floats + 15) / 16 * 16;   // keeps each cache-line aligned
  const size_t further = stride * (kCropBatch - 1);
  if (ws.cropArenas.size() < further) ws.cropArenas.resize(further);
  float* arenas[kCropBatch] = {ws.arena.data()};
  for (int j = 1; j < kCropBatch; ++j) arenas[j] = ws.cropArenas.data() + stride * size_t(j - 1);
  ws.refined.clear();
  const size_t refinedFaces = std::min(faces->size(), size_t(std::max(crop.maxFaces, 0)));
  // Which crop each face gets, best first (-1: none, kept as found).
  const double budget = double(crop.eyeBudget) * double(width) * double(height);
  double cropPixels = 0;
  int certainFaces = 0;
  ws.cropSide.resize(refinedFaces);
  for (size_t i = 0; i < refinedFaces; ++i) {
    const Face& f = (*faces)[i];
    const int which = twoSides && f.w < crop.smallCropBelow ? 1 : 0;
    ws.cropSide[i] = which;
    if (Certain(f, crop)) ++certainFaces;
    else if (crop.crowdBudget) cropPixels += double(sizes[which]) * double(sizes[which]);
  }
  // The eye crops cropped outside the budget: a few faces each get theirs;
  // in a crowd they fade out, so that its cost is the budget's.
  const int freeEyeCrops =
      crop.crowdBudget ? std::max(0, std::min(crop.eyeCrops, 2 * crop.eyeCrops - certainFaces))
                       : crop.eyeCrops;
  int eyeCrops = 0;
  for (size_t i = 0; i < refinedFaces; ++i) {
    const Face& f = (*faces)[i];
    const double pixels = double(sizes[ws.cropSide[i]]) * double(sizes[ws.cropSide[i]]);
    if (Certain(f, crop)) {   // cropped for its eyes only, within the budget
      if (eyeCrops >= freeEyeCrops && cropPixels + pixels > budget) {
        ws.cropSide[i] = -1;
        ws.refined.push_back(f);
        continue;
      }
      ++eyeCrops;
    } else if (crop.crowdBudget) {
      continue;   // counted above
    }
    cropPixels += pixels;
  }
  for (int which = 0; which < (twoSides ? 2 : 1); ++which) {
    const int size = sizes[which];
    const Plan& plan = *plans[which];
    for (size_t next = 0; next < refinedFaces;) {
      CropFrame frames[kCropBatch];
      size_t of[kCropBatch];   // the face of each crop
      float contexts[kCropBatch];
      int count = 0;
      for (; next < refinedFaces && count < kCropBatch; ++next) {
        if (ws.cropSide[next] != which) continue;
        const Face& f = (*faces)[next];
        CropFrame& c = frames[count];
        c.cx = f.x + 0.5f * f.w;
        c.cy = f.y + 0.5f * f.h;
        const float angle = crop.upright ? std::atan2(f.kp[3] - f.kp[1], f.kp[2] - f.kp[0]) : 0.0f;
        c.cosA = std::cos(angle);
        c.sinA = std::sin(angle);
        c.size = size;
        c.mirror = crop.mirror;
        const float context = f.w < crop.smallFace ? crop.smallContext
                              : which == 1        ? crop.smallSizeContext
                                                  : crop.context;
        c.scale = context * std::max(f.w, f.h) / float(size);
        if (!(c.scale > 0) || !std::isfinite(c.scale)) continue;   // dropped
        SampleCrop(bgr, width, height, step, c, crop.samplePatch, &ws.cropAxes, &ws.cropPatch,
                   net.View(plan, arenas[count], net.input()).data);
        contexts[count] = context;
        of[count++] = next;
      }
      net.RunBatch(plan, arenas, count, kernels);
      for (int j = 0; j < count; ++j) {
        const Face& f = (*faces)[of[j]];
        const CropFrame& c = frames[j];
        ws.cropFaces.clear();
        DecodeHeads(net, plan, arenas[j], kMinScore, &ws.cropFaces);
        MergeCandidates(ws.cropFaces, &ws.cropMerged, &ws.used);
        // The candidate's face in the crop: centred, 1 / context of the side.
        Face expected;
        expected.w = expected.h = float(size) / contexts[j];
        expected.x = expected.y = 0.5f * (float(size) - expected.w);
        const Face* best = nullptr;
        for (const Face& m : ws.cropMerged)   // best first
          if (IoU(m, expected) >= 0.3f) {
            best = &m;
            break;
          }
        if (!best || best->score < crop.confirm) {
          if (Certain(f, crop)) ws.refined.push_back(f);
          continue;
        }
        // The crop's view and the whole-frame view are two estimates of the
        // same face with errors of their own (another scale, another anchor
        // grid, mirrored): their mean has less of both.
        const Face g = ToFrame(*best, c);
        Face out;
        out.score = 0.5f * (f.score + g.score);
        out.x = 0.5f * (f.x + g.x);
        out.y = 0.5f * (f.y + g.y);
        out.w = 0.5f * (f.w + g.w);
        out.h = 0.5f * (f.h + g.h);
        for (int k = 0; k < 12; ++k) out.kp[k] = 0.5f * (f.kp[k] + g.kp[k]);
        ws.refined.push_back(out);
      }
    }
  }
  // Faces beyond crop.maxFaces are kept as found.
  ws.refined.insert(ws.refined.end(), faces->begin() + std::ptrdiff_t(refinedFaces), faces->end());
  // Two candidates may have settled on the same face: keep the better one.
  std::stable_sort(ws.refined.begin(), ws.refined.end(),
                   [](const Face& a, const Face& b) { return a.score > b.score; });
  faces->clear();
  for (const Face& f : ws.refined) {
    bool dup = false;
    for (const Face& g : *faces) dup = dup || IoU(f, g) > 0.3f;
    if (!dup) faces->push_back(f);
  }
}

}  // namespace ov::detector
