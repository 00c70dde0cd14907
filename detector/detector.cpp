// The face detector engine: BlazeFace networks over the whole frame, decode,
// weighted merging, and the libfacedetection result layout.
//
// Threads: everything here is reentrant. The networks are built once, inside
// function-local statics (C++ guarantees a thread-safe one-time
// initialisation), and are immutable afterwards. All mutable memory is in a
// Workspace. facedetect_cnn uses one per calling thread, freed by
// facedetect_cnn_release_thread; facedetect_cnn_in uses the caller's, which
// is how the detection workers share a few between them. Either way a
// workspace grows to the sizes it meets on its first calls and the following
// calls allocate nothing.
#include "detector/detector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "detector/decode.h"
#include "detector/facedetect.h"
#include "detector/refine.h"
#include "detector/tflite_reader.h"
#include "detector/workspace.h"

extern "C" const unsigned char ov_model_face_short[], ov_model_face_short_end[];
extern "C" const unsigned char ov_model_face_full[], ov_model_face_full_end[];

namespace ov::detector {

namespace {

struct BuiltNetwork {
  Network net;
  bool ok = false;
};

BuiltNetwork BuildEmbedded(const unsigned char* begin, const unsigned char* end,
                           bool byteWeights) {
  BuiltNetwork b;
  TfModel model;
  if (ParseModel(begin, size_t(end - begin), &model) && b.net.Build(model, nullptr, byteWeights))
    b.ok = true;
  return b;
}

// Writes the frame (optionally shrunk) into the network input, RGB scaled to
// [-1, 1].
void FillInput(const unsigned char* bgr, int width, int height, int step, float* dst) {
  // The 256 byte values' inputs once, then a lookup per value: the same
  // floats, without a conversion and two operations each.
  const float k = 1.0f / 127.5f;
  float value[256];
  for (int i = 0; i < 256; ++i) value[i] = float(i) * k - 1.0f;
  for (int y = 0; y < height; ++y) {
    const unsigned char* s = bgr + size_t(y) * size_t(step);
    float* d = dst + size_t(y) * size_t(width) * 3;
    for (int x = 0; x < width; ++x) {
      d[3 * x + 0] = value[s[3 * x + 2]];
      d[3 * x + 1] = value[s[3 * x + 1]];
      d[3 * x + 2] = value[s[3 * x + 0]];
    }
  }
}

// Area average over f x f blocks (the remainder columns and rows are dropped).
// Each block row's f frame rows are summed first, byte by byte along the row
// (a loop the compiler vectorises), then each block's f columns of sums.
void Shrink(const unsigned char* bgr, int width, int height, int step, int f,
            std::vector<int>* rowSums, std::vector<unsigned char>* out, int* ow, int* oh) {
  *ow = width / f;
  *oh = height / f;
  out->resize(size_t(*ow) * size_t(*oh) * 3);
  const int n = f * f;
  const size_t rowBytes = size_t(*ow) * size_t(f) * 3;
  rowSums->resize(rowBytes);
  int* sums = rowSums->data();
  for (int y = 0; y < *oh; ++y) {
    std::fill(sums, sums + rowBytes, 0);
    for (int dy = 0; dy < f; ++dy) {
      const unsigned char* s = bgr + size_t(y * f + dy) * size_t(step);
      for (size_t i = 0; i < rowBytes; ++i) sums[i] += s[i];
    }
    unsigned char* o = out->data() + size_t(y) * size_t(*ow) * 3;
    for (int x = 0; x < *ow; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dx = 0; dx < f; ++dx) sum += sums[size_t(x * f + dx) * 3 + size_t(c)];
        o[3 * x + c] = (unsigned char)((sum + n / 2) / n);
      }
  }
}

// Runs a network on a frame; its outputs are in ws.arena under the returned
// plan (null when the size cannot run). The frame as it is, not padded to the
// network's size multiple: padding would run 360 rows as 384 and only show
// the network a grey band.
const Plan* RunNetwork(Workspace& ws, const Network& net, const unsigned char* bgr, int width,
                       int height, int step, const KernelSet& kernels) {
  if (width < 1 || height < 1) return nullptr;
  const Plan* plan = ws.PlanFor(net, height, width);
  if (!plan) return nullptr;
  float* arena = ws.arena.data();
  FillInput(bgr, width, height, step, net.View(*plan, arena, net.input()).data);
  net.Run(*plan, arena, kernels);
  return plan;
}

// Runs one network on a frame and appends the candidates above kMinScore, in
// frame pixels scaled by `scale`.
void RunPass(Workspace& ws, const Network& net, const unsigned char* bgr, int width, int height,
             int step, float scale, const KernelSet& kernels) {
  const Plan* plan = RunNetwork(ws, net, bgr, width, height, step, kernels);
  if (!plan) return;
  float* arena = ws.arena.data();
  const size_t first = ws.candidates.size();
  DecodeHeads(net, *plan, arena, kMinScore, &ws.candidates);
  for (size_t i = first; i < ws.candidates.size(); ++i) {
    Face& f = ws.candidates[i];
    f.x *= scale;
    f.y *= scale;
    f.w *= scale;
    f.h *= scale;
    for (float& v : f.kp) v *= scale;
  }
}

// Across passes the same face is usually found twice. Overlapping results
// (IoU > 0.3) form one face with the best score of the group; its box and
// keypoints come from one pass only, not an average: the finest pass in
// which the face is at most kComfortPx wide in network pixels (the network's
// keypoints are most precise with the most pixels, up to near the top of its
// size range), else the coarsest pass. Averaging in a coarser pass's
// keypoints would only add its larger error.
constexpr float kComfortPx = 76.0f;   // 0.8 x the ~95 px upper end of full range

void ChooseAcrossPasses(Workspace& ws) {
  const auto& f = ws.pooled;
  ws.order.resize(f.size());
  for (size_t i = 0; i < f.size(); ++i) ws.order[i] = int(i);
  std::stable_sort(ws.order.begin(), ws.order.end(),
                   [&](int a, int b) { return f[size_t(a)].score > f[size_t(b)].score; });
  ws.used.assign(f.size(), 0);
  ws.merged.clear();
  for (size_t oi = 0; oi < ws.order.size(); ++oi) {
    const size_t i = size_t(ws.order[oi]);
    if (ws.used[i]) continue;
    size_t best = i;
    auto better = [&](size_t a, size_t b) {   // is a preferred to b?
      const int sa = ws.pooledShrink[a], sb = ws.pooledShrink[b];
      const bool fa = f[a].w / float(sa) <= kComfortPx, fb = f[b].w / float(sb) <= kComfortPx;
      if (fa != fb) return fa;
      if (sa == sb) return false;       // same pass: keep the higher score
      return fa ? sa < sb : sa > sb;     // finest comfortable, else coarsest
    };
    for (size_t oj = oi; oj < ws.order.size(); ++oj) {
      const size_t j = size_t(ws.order[oj]);
      if (ws.used[j] || (j != i && IoU(f[i], f[j]) <= 0.3f)) continue;
      ws.used[j] = 1;
      if (better(j, best)) best = j;
    }
    Face out = f[best];
    out.score = f[i].score;
    ws.merged.push_back(out);
  }
}

int16_t ToShort(float v) {
  if (!(v == v)) return 0;
  v = std::round(v);
  return int16_t(std::min(std::max(v, -32768.0f), 32767.0f));
}

}  // namespace

const Network* ShortRangeNetwork() {
  // Float products only: with byte products its 96-channel blocks move the
  // raw box offsets by up to 12 px.
  static const BuiltNetwork b =
      BuildEmbedded(ov_model_face_short, ov_model_face_short_end, false);
  return b.ok ? &b.net : nullptr;
}

const Network* FullRangeNetwork() {
  // Byte products where the kernel set has them: raw box offsets within
  // about 1.3 px, the marked photos' faces and eyes as with float.
  static const BuiltNetwork b = BuildEmbedded(ov_model_face_full, ov_model_face_full_end, true);
  return b.ok ? &b.net : nullptr;
}

const Network* FullRangeFloatNetwork() {
  static const BuiltNetwork b = BuildEmbedded(ov_model_face_full, ov_model_face_full_end, false);
  return b.ok ? &b.net : nullptr;
}

// The calling thread's workspace, made on first use. A plain pointer and no
// thread_local object with a destructor: in the mingw-w64 DLL the thread's
// TLS block is freed before such destructors run, so they read freed bytes,
// free whatever pointer lies there and leak the real buffers (20 MB per
// 640 x 360 worker). The worker frees it with facedetect_cnn_release_thread.
thread_local Workspace* tWorkspace = nullptr;

#if !defined(_WIN32)
// Where thread_local destructors are sound, a thread that never released
// its workspace still gives it back when it ends.
struct ReleaseAtThreadExit {
  ~ReleaseAtThreadExit() { facedetect_cnn_release_thread(); }
};
thread_local ReleaseAtThreadExit tReleaseAtExit;
#endif

Workspace& ThreadWorkspace() {
  if (!tWorkspace) {
    tWorkspace = new Workspace;
#if !defined(_WIN32)
    (void)&tReleaseAtExit;  // odr-use: constructs it, so its destructor runs
#endif
  }
  return *tWorkspace;
}

std::vector<Pass> DefaultPasses() {
  // The full-range network over the whole frame finds faces of about 12 to 95
  // pixels; the same network on the frame shrunk 4x (area average) covers
  // about 48 to 380 pixels. The ranges overlap by 2x, so every size between
  // 12 pixels and the height of a 640 x 360 frame is found by at least one
  // pass near the middle of its range. Cost: 1 + 1/16 of the full-frame pass.
  const Network* full = FullRangeNetwork();
  if (!full) return {};
  return {Pass{full, 1}, Pass{full, 4}};
}

DetectorSetup DefaultSetup() {
  DetectorSetup s;
  s.passes = DefaultPasses();
  // The crop pass (refine.cpp): the full-range network again, on a 96 x 96
  // crop where the face is 64 px wide, the middle of its comfortable range.
  // In float products: the crop's verdict on a doubtful face (a profile,
  // a face half outside) moves with byte products, the whole frame's
  // candidates hardly.
  s.crop.net = FullRangeFloatNetwork();
  return s;
}

DetectorSetup EveryFaceSetup() {
  DetectorSetup s = DefaultSetup();
  s.crop.certain = 2.0f;
  s.crop.eyeBudget = 1e9f;
  s.crop.smallFace = 0.0f;
  s.crop.smallCropBelow = 0.0f;
  return s;
}

DetectorSetup FiveEyeCropsSetup() {
  DetectorSetup s = DefaultSetup();
  s.crop.certain = 0.75f;
  s.crop.crowdBudget = false;
  return s;
}

const std::vector<Face>& DetectFaces(Workspace& ws, const unsigned char* bgr, int width,
                                     int height, int step, const KernelSet& kernels,
                                     const DetectorSetup& setup) {
  ws.pooled.clear();
  ws.pooledShrink.clear();
  for (const Pass& p : setup.passes) {
    ws.candidates.clear();
    if (p.shrink <= 1) {
      RunPass(ws, *p.net, bgr, width, height, step, 1.0f, kernels);
    } else {
      if (width / p.shrink < 8 || height / p.shrink < 8) continue;
      int sw = 0, sh = 0;
      Shrink(bgr, width, height, step, p.shrink, &ws.shrinkSums, &ws.shrunk, &sw, &sh);
      RunPass(ws, *p.net, ws.shrunk.data(), sw, sh, sw * 3, float(p.shrink), kernels);
    }
    MergeCandidates(ws.candidates, &ws.merged, &ws.used);
    for (const Face& f : ws.merged) {
      ws.pooled.push_back(f);
      ws.pooledShrink.push_back(std::max(p.shrink, 1));
    }
  }
  ChooseAcrossPasses(ws);
  RefineFaces(ws, bgr, width, height, step, kernels, setup.crop, &ws.merged);
  return ws.merged;
}

const std::vector<Face>& DetectFaces(Workspace& ws, const unsigned char* bgr, int width,
                                     int height, int step) {
  // Immutable once made: one for the process (see tWorkspace on thread_local).
  static const DetectorSetup setup = DefaultSetup();
  return DetectFaces(ws, bgr, width, height, step, BestKernels(), setup);
}

int WriteResults(const std::vector<Face>& faces, unsigned char* buffer, size_t bufferBytes) {
  if (bufferBytes < 4) return 0;
  const int capacity = int(std::min<size_t>((bufferBytes - 4) / 32, 1u << 20));
  const int n = std::min(int(faces.size()), capacity);
  for (int i = 0; i < n; ++i) {
    const Face& f = faces[size_t(i)];
    int16_t r[16] = {};
    r[0] = ToShort(std::min(100.0f, f.score * 100.0f));
    r[1] = ToShort(f.x);
    r[2] = ToShort(f.y);
    r[3] = ToShort(f.w);
    r[4] = ToShort(f.h);
    for (int k = 0; k < 3; ++k) {   // eyes and nose tip
      r[5 + 2 * k] = ToShort(f.kp[2 * k]);
      r[6 + 2 * k] = ToShort(f.kp[2 * k + 1]);
    }
    // Mouth corners: the mouth centre +- 0.45 of the eye-to-eye vector, so
    // their mean is exactly the mouth centre.
    const float ex = 0.45f * (f.kp[2] - f.kp[0]), ey = 0.45f * (f.kp[3] - f.kp[1]);
    r[11] = ToShort(f.kp[6] - ex);
    r[12] = ToShort(f.kp[7] - ey);
    r[13] = ToShort(f.kp[6] + ex);
    r[14] = ToShort(f.kp[7] + ey);
    std::memcpy(buffer + 4 + 32 * size_t(i), r, 32);
  }
  const int32_t count = n;
  std::memcpy(buffer, &count, 4);
  return n;
}

void RunRaw(Workspace& ws, const Network& net, const unsigned char* bgr, int width, int height,
            int step, const KernelSet& kernels, std::vector<float>* scores,
            std::vector<float>* boxes) {
  scores->clear();
  boxes->clear();
  const Plan* plan = RunNetwork(ws, net, bgr, width, height, step, kernels);
  if (!plan) return;
  for (const Head& h : net.heads())
    for (int t : {h.cls, h.reg}) {
      const TensorView v = net.View(*plan, ws.arena.data(), t);
      std::vector<float>* out = t == h.cls ? scores : boxes;
      for (size_t p = 0; p < size_t(v.h) * v.w; ++p)
        for (int c = 0; c < v.c; ++c) out->push_back(v.data[p * v.cs + c]);
    }
}

double PassMultiplyAdds(const std::vector<Pass>& passes, int width, int height) {
  double total = 0;
  for (const Pass& p : passes) {
    const int w = width / std::max(p.shrink, 1), h = height / std::max(p.shrink, 1);
    if (p.shrink > 1 && (w < 8 || h < 8)) continue;
    total += p.net->MultiplyAdds(h, w);
  }
  return total;
}

}  // namespace ov::detector

namespace {
bool UsableCall(const unsigned char* result_buffer, const unsigned char* bgr, int width, int height,
                int step) {
  return result_buffer && bgr && width > 0 && height > 0 && step >= width * 3 && width <= 16384 &&
         height <= 16384 && ov::detector::FullRangeNetwork();
}

int* DetectInto(ov::detector::Workspace& ws, unsigned char* result_buffer, const unsigned char* bgr,
                int width, int height, int step) {
  using namespace ov::detector;
  const std::vector<Face>& faces = DetectFaces(ws, bgr, width, height, step);
  WriteResults(faces, result_buffer, size_t(kFaceDetectBufferBytes));
  ws.CountHeldBytes();
  return reinterpret_cast<int*>(result_buffer);
}
}  // namespace

int* facedetect_cnn(unsigned char* result_buffer, unsigned char* bgr, int width, int height,
                    int step) {
  if (!UsableCall(result_buffer, bgr, width, height, step)) return nullptr;
  return DetectInto(ov::detector::ThreadWorkspace(), result_buffer, bgr, width, height, step);
}

int* facedetect_cnn_in(ov::detector::Workspace& workspace, unsigned char* result_buffer,
                       unsigned char* bgr, int width, int height, int step) {
  if (!UsableCall(result_buffer, bgr, width, height, step)) return nullptr;
  return DetectInto(workspace, result_buffer, bgr, width, height, step);
}

void facedetect_cnn_release_thread() {
  delete ov::detector::tWorkspace;
  ov::detector::tWorkspace = nullptr;
}
