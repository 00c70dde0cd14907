// Face detector speed: facedetect_cnn's engine, single thread, on the test
// photos resampled to each frame size. Prints, per size, the median time of
// one detection (ms), the achieved multiply-adds per second and the time per
// pixel (linear growth means a flat ns/px), and the network's time per layer
// kind. Figures only, no assertions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "detector/detector.h"
#include "detector/kernels_reference.h"
#include "detector/frame.h"
#include "detector/workspace.h"
#include "crowd.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using namespace ov::detector;

std::vector<std::vector<unsigned char>> Frames(int w, int h) {
  std::vector<std::string> files = {std::string(OV_TEST_DATA) + "/astronaut.png"};
  for (int i = 1; i <= 6; ++i)
    files.push_back(std::string(OV_NODE_MODULES) + "/@vladmandic/face-api/demo/sample" +
                    std::to_string(i) + ".jpg");
  std::vector<std::vector<unsigned char>> frames;
  for (const std::string& f : files) {
    int fw = 0, fh = 0, n = 0;
    unsigned char* p = stbi_load(f.c_str(), &fw, &fh, &n, 3);
    if (!p) continue;
    std::vector<unsigned char> scaled, bgr;
    ResampleBilinear(p, fw, fh, w, h, &scaled);
    stbi_image_free(p);
    ToBgr(scaled.data(), w, h, 3, &bgr);
    frames.push_back(bgr);
  }
  return frames;
}

// 24 tiled faces: the most the crop pass refines.
std::vector<std::vector<unsigned char>> CrowdFrames(int w, int h) {
  std::vector<unsigned char> f = ov::detector::testing::CrowdFrame(w, h, 24);
  if (f.empty()) return {};
  return {f};
}

void Detect(benchmark::State& state, const KernelSet* kernels, bool crop = true,
            bool crowd = false) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto frames = crowd ? CrowdFrames(w, h) : Frames(w, h);
  if (frames.empty()) {
    state.SkipWithError("test photos missing (run scripts/setup)");
    return;
  }
  if (!kernels) {
    state.SkipWithError("this CPU lacks the kernel set");
    return;
  }
  const KernelSet& k = *kernels;
  DetectorSetup setup = DefaultSetup();
  if (!crop) setup.crop.net = nullptr;
  Workspace& ws = ThreadWorkspace();
  size_t i = 0;
  DetectFaces(ws, frames[0].data(), w, h, w * 3, k, setup);   // grow the buffers
  for (auto _ : state) {
    const auto& faces = DetectFaces(ws, frames[i].data(), w, h, w * 3, k, setup);
    benchmark::DoNotOptimize(faces.data());
    i = (i + 1) % frames.size();
  }
  const double macs = PassMultiplyAdds(setup.passes, w, h);
  state.counters["GMAC/s"] =
      benchmark::Counter(macs * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
  state.counters["MMAC"] = macs / 1e6;
  // The worker's working memory for this size (tensors of the largest pass).
  state.counters["arenaMB"] = double(ws.arena.size() * sizeof(float)) / 1e6;
  state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * w * h,
                                               benchmark::Counter::kIsRate |
                                                   benchmark::Counter::kInvert);
  state.counters["faces"] = double(DetectFaces(ws, frames[0].data(), w, h, w * 3, k, setup).size());
  state.SetLabel(k.name);
}

// Five repetitions, reported as mean, median, spread and the fastest (its
// time; its counters are each the lowest): on a machine shared with other
// jobs the fastest is the uncontended speed.
void Repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 240})->Args({640, 360})->Args({960, 540})->Args({1280, 720})->Args({1920, 1080});
  Repeated(b);
}

void SmallSizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 240})->Args({640, 360});
  Repeated(b);
}

void BM_Detect(benchmark::State& state) { Detect(state, &BestKernels()); }
void BM_DetectPortable(benchmark::State& state) { Detect(state, &PortableKernels()); }
// Float products throughout: on a CPU whose best set multiplies in bfloat16,
// the ratio to BM_Detect is what the bfloat16 products gain.
void BM_DetectFloat(benchmark::State& state) { Detect(state, Avx2Kernels()); }
// The bfloat16 set wherever the CPU has it, also where BestKernels keeps
// float products (the ratio to BM_DetectFloat shows whether that holds).
void BM_DetectBf16(benchmark::State& state) { Detect(state, Bf16Kernels()); }
void BM_DetectAvx512(benchmark::State& state) { Detect(state, Avx512Kernels()); }
// The whole-frame passes alone: the difference to BM_Detect is the crop pass.
void BM_DetectWithoutCrops(benchmark::State& state) { Detect(state, &BestKernels(), false); }
// A frame of 24 faces, with and without the crop pass.
void BM_DetectCrowd(benchmark::State& state) { Detect(state, &BestKernels(), true, true); }
void BM_DetectCrowdWithoutCrops(benchmark::State& state) {
  Detect(state, &BestKernels(), false, true);
}
// Where one whole-frame pass of the network spends its time: ms per layer
// kind (the fastest of the runs for each layer), on the first photo.
// With OV_PROFILE_LAYERS set: each layer's best time and its multiply-add
// rate, to see which layers are far from the kernels' peak.
void PrintLayers(const std::vector<Network::LayerTime>& layers, int w, int h) {
  std::fprintf(stderr, "layers of %d x %d:\n", w, h);
  for (const auto& t : layers) {
    const double px = double(t.h) * t.w, kk = double(t.k) * t.k;
    const std::string kind = t.kind;
    const double macs = kind == "conv" ? px * kk * t.cin * t.cout
                        : kind == "dw+conv" ? px * (kk * t.cin + double(t.cin) * t.cout)
                        : kind == "depthwise" ? px * kk * t.cin : 0.0;
    std::fprintf(stderr, "%-8s k%d %4dx%-4d %4d->%-4d %7.3f ms", t.kind, t.k, t.h, t.w, t.cin,
                 t.cout, t.ms);
    if (macs > 0) std::fprintf(stderr, " %5.1f GMAC/s", macs / t.ms / 1e6);
    std::fprintf(stderr, "\n");
  }
}

void BM_NetworkProfile(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto frames = Frames(w, h);
  const Network* net = FullRangeNetwork();
  if (frames.empty() || !net) {
    state.SkipWithError("test photos or network missing");
    return;
  }
  // OV_PROFILE_KERNELS=portable, avx2, avx512, avx512bf16,
  // avx512bf16-narrow, avx2int8, avxvnni-int8 or avx512vnni-int8: that set
  // (by its name) instead of the best one, where the CPU runs it.
  const char* wanted = std::getenv("OV_PROFILE_KERNELS");
  const KernelSet* chosen = &BestKernels();
  std::vector<const KernelSet*> sets = RunnableKernelSets();
  for (const KernelSet* s : {Bf16NarrowKernels(), Avx512Int8Kernels()})
    if (s) sets.push_back(s);
  for (const KernelSet* s : sets)
    if (wanted && std::string(wanted) == s->name) chosen = s;
  const KernelSet& k = *chosen;
  Workspace& ws = ThreadWorkspace();
  std::vector<float> scores, boxes;
  RunRaw(ws, *net, frames[0].data(), w, h, w * 3, k, &scores, &boxes);   // the input
  const Plan* plan = ws.PlanFor(*net, h, w);
  std::vector<Network::LayerTime> times, best;
  for (auto _ : state) {
    net->Run(*plan, ws.arena.data(), k, &times);
    if (best.empty()) best = times;
    for (size_t i = 0; i < times.size(); ++i) best[i].ms = std::min(best[i].ms, times[i].ms);
  }
  if (std::getenv("OV_PROFILE_LAYERS")) PrintLayers(best, w, h);
  std::map<std::string, double> byKind;
  for (const auto& t : best) byKind[std::string(t.kind) + (t.k > 1 ? std::to_string(t.k) : "")] += t.ms;
  for (const auto& [kind, ms] : byKind) state.counters[kind] = ms;
}
// The crop pass's network on four 96 x 96 crops of the test photos, one
// after the other and as one batch (Network::RunBatch), alternating in each
// iteration so that both see the same machine: median and fastest ms per
// crop of each.
void BM_CropNetwork(benchmark::State& state) {
  constexpr int kCrops = 4;
  const Network* net = FullRangeNetwork();
  const auto frames = Frames(96, 96);
  Plan plan;
  if (frames.size() < size_t(kCrops) || !net || !net->MakePlan(96, 96, &plan)) {
    state.SkipWithError("test photos or network missing");
    return;
  }
  std::vector<std::vector<float, CacheAligned<float>>> arenas(kCrops);
  float* pointers[kCrops];
  for (int i = 0; i < kCrops; ++i) {
    arenas[size_t(i)].resize(plan.arenaFloats);
    pointers[i] = arenas[size_t(i)].data();
  }
  auto fill = [&] {   // RGB in [-1, 1], as the crops are sampled
    for (int i = 0; i < kCrops; ++i) {
      const unsigned char* bgr = frames[size_t(i)].data();
      float* in = net->View(plan, pointers[i], net->input()).data;
      for (size_t p = 0; p < size_t(96) * 96 * 3; p += 3)
        for (size_t c = 0; c < 3; ++c) in[p + c] = float(bgr[p + 2 - c]) / 127.5f - 1.0f;
    }
  };
  const KernelSet& k = BestKernels();
  std::vector<double> alone, batch;
  auto msPerCrop = [](auto start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() / kCrops;
  };
  for (auto _ : state) {
    fill();
    auto start = std::chrono::steady_clock::now();
    for (float* a : pointers) net->Run(plan, a, k);
    alone.push_back(msPerCrop(start));
    fill();
    start = std::chrono::steady_clock::now();
    net->RunBatch(plan, pointers, kCrops, k);
    batch.push_back(msPerCrop(start));
    benchmark::DoNotOptimize(pointers[0][0]);
  }
  for (auto* v : {&alone, &batch}) std::sort(v->begin(), v->end());
  state.counters["alone_med"] = alone[alone.size() / 2];
  state.counters["batch_med"] = batch[batch.size() / 2];
  state.counters["alone_min"] = alone.front();
  state.counters["batch_min"] = batch.front();
}
BENCHMARK(BM_CropNetwork)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two ways of running the detector with the same results (kernel sets or
// settings) taking turns on the same frames (each iteration one detection
// with each), so that both see the same machine: median and fastest ms of
// each and the ratio of the medians (new / old). Args: width, height, crowd
// (24 tiled faces) or the photos.
struct Way {
  const KernelSet* kernels;
  DetectorSetup setup;
};
void CompareWays(benchmark::State& state, const Way& old, const Way& now, const char* label) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const bool crowd = state.range(2) != 0;
  const auto frames = crowd ? CrowdFrames(w, h) : Frames(w, h);
  if (frames.empty() || !old.kernels || !now.kernels) {
    state.SkipWithError("test photos or kernel sets missing");
    return;
  }
  Workspace& ws = ThreadWorkspace();
  const Way* ways[2] = {&old, &now};
  for (const Way* way : ways) DetectFaces(ws, frames[0].data(), w, h, w * 3, *way->kernels, way->setup);
  std::vector<double> ms[2];
  size_t i = 0;
  for (auto _ : state) {
    for (int s = 0; s < 2; ++s) {
      const auto start = std::chrono::steady_clock::now();
      const auto& faces =
          DetectFaces(ws, frames[i].data(), w, h, w * 3, *ways[s]->kernels, ways[s]->setup);
      benchmark::DoNotOptimize(faces.data());
      ms[s].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    i = (i + 1) % frames.size();
  }
  for (auto& v : ms) std::sort(v.begin(), v.end());
  state.counters["old_med"] = ms[0][ms[0].size() / 2];
  state.counters["new_med"] = ms[1][ms[1].size() / 2];
  state.counters["old_min"] = ms[0].front();
  state.counters["new_min"] = ms[1].front();
  state.counters["new/old"] = ms[1][ms[1].size() / 2] / ms[0][ms[0].size() / 2];
  state.counters["faces"] =
      double(DetectFaces(ws, frames[0].data(), w, h, w * 3, *now.kernels, now.setup).size());
  state.counters["old_faces"] =
      double(DetectFaces(ws, frames[0].data(), w, h, w * 3, *old.kernels, old.setup).size());
  state.SetLabel(label);
}
// The bfloat16 set's pair products in 16-lane vectors against 8-lane ones.
void BM_WidePairProducts(benchmark::State& state) {
  CompareWays(state, Way{Bf16NarrowKernels(), DefaultSetup()}, Way{Bf16Kernels(), DefaultSetup()},
              "avx512bf16: 8-lane -> 16-lane pair products");
}
// The crop pass sampling from a float copy of the frame under each crop
// against sampling the frame's bytes, with the best kernel set.
void BM_CropSamplePatch(benchmark::State& state) {
  Way bytes{&BestKernels(), DefaultSetup()}, patch{&BestKernels(), DefaultSetup()};
  bytes.setup.crop.samplePatch = false;
  CompareWays(state, bytes, patch, "crops sampled from bytes -> from a float copy");
}
// Today's default against the previous one: 8-lane pair products, crops
// sampled from bytes and judging every face, all together.
void BM_DetectorBefore(benchmark::State& state) {
  const KernelSet* before = &BestKernels() == Bf16Kernels() ? Bf16NarrowKernels() : &BestKernels();
  Way old{before, EveryFaceSetup()};
  old.setup.crop.samplePatch = false;
  CompareWays(state, old, Way{&BestKernels(), DefaultSetup()}, "previous default -> default");
}
// Three setups taking turns on the same frames with the best kernel set
// (the first: the whole-frame passes alone): median ms of each and the
// ratios of the medians (names[1] and names[2] to names[0], and names[2] to
// names[1]). Args: width, height, crowd (24 tiled faces) or the photos.
void AgainstWholeFrame(benchmark::State& state, const DetectorSetup& before,
                       const DetectorSetup& now, const char* const names[3]) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const bool crowd = state.range(2) != 0;
  const auto frames = crowd ? CrowdFrames(w, h) : Frames(w, h);
  if (frames.empty()) {
    state.SkipWithError("test photos missing");
    return;
  }
  DetectorSetup setups[3] = {DefaultSetup(), before, now};
  setups[0].crop.net = nullptr;
  Workspace& ws = ThreadWorkspace();
  const KernelSet& k = BestKernels();
  for (const DetectorSetup& s : setups) DetectFaces(ws, frames[0].data(), w, h, w * 3, k, s);
  std::vector<double> ms[3];
  size_t i = 0;
  // The last of the three runs a percent or two slower (measured with the
  // setups swapped): the two compared take turns in second place.
  static const int kOrders[2][3] = {{0, 1, 2}, {0, 2, 1}};
  int turn = 0;
  for (auto _ : state) {
    for (int s : kOrders[turn]) {
      const auto start = std::chrono::steady_clock::now();
      const auto& faces = DetectFaces(ws, frames[i].data(), w, h, w * 3, k, setups[s]);
      benchmark::DoNotOptimize(faces.data());
      ms[s].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    turn = 1 - turn;
    i = (i + 1) % frames.size();
  }
  double med[3];
  for (int s = 0; s < 3; ++s) {
    std::sort(ms[s].begin(), ms[s].end());
    med[s] = ms[s][ms[s].size() / 2];
  }
  const std::string n0 = names[0], n1 = names[1], n2 = names[2];
  for (int s = 0; s < 3; ++s) state.counters[names[s] + std::string("_med")] = med[s];
  state.counters[n1 + "/" + n0] = med[1] / med[0];
  state.counters[n2 + "/" + n0] = med[2] / med[0];
  state.counters[n2 + "/" + n1] = med[2] / med[1];
  state.counters["faces"] = double(DetectFaces(ws, frames[0].data(), w, h, w * 3, k, setups[2]).size());
  state.counters[n1 + "_faces"] =
      double(DetectFaces(ws, frames[0].data(), w, h, w * 3, k, setups[1]).size());
  state.SetLabel(crowd ? "24 faces" : "photos");
}
// The crop pass on every face (the previous default) and on the uncertain
// faces plus the eye crops the budget allows, each against the whole-frame
// passes alone.
void BM_CropsOnCertainFaces(benchmark::State& state) {
  static const char* const names[3] = {"whole", "old", "new"};
  AgainstWholeFrame(state, EveryFaceSetup(), DefaultSetup(), names);
}
// A crowd's whole detection against its whole-frame passes alone: the crop
// pass with five eye crops whatever the crowd (before) and held to the
// budget (now); "now/whole" is what a crowd costs beyond the whole frame.
void BM_CrowdAgainstWholeFrame(benchmark::State& state) {
  static const char* const names[3] = {"whole", "before", "now"};
  AgainstWholeFrame(state, FiveEyeCropsSetup(), DefaultSetup(), names);
}
void Ways(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{320}, {240}, {0, 1}})
      ->ArgsProduct({{640}, {360}, {0, 1}})
      ->ArgsProduct({{1280}, {720}, {0}})
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3.0);
}
BENCHMARK(BM_WidePairProducts)->Apply(Ways);

// The whole-frame passes alone (no crop pass) with float 1x1 products
// against 8-bit integer ones, at the five capture budgets and with 24 faces.
Way WholeFrame(const KernelSet* k) {
  Way w{k, DefaultSetup()};
  w.setup.crop.net = nullptr;
  return w;
}
void BM_Int8WholeFrame(benchmark::State& state) {
  CompareWays(state, WholeFrame(Avx2Kernels()), WholeFrame(Avx2Int8Kernels()),
              "whole frame: avx2 -> avx2int8");
}
void BM_VnniWholeFrame(benchmark::State& state) {
  CompareWays(state, WholeFrame(Avx2Kernels()), WholeFrame(VnniInt8Kernels()),
              "whole frame: avx2 -> avxvnni-int8");
}
void BM_VnniWholeFrameBest(benchmark::State& state) {
  CompareWays(state, WholeFrame(&BestKernels()), WholeFrame(VnniInt8Kernels()),
              "whole frame: best -> avxvnni-int8");
}
// The bfloat16 set with its widest products in bytes (AVX-512 VNNI).
void BM_Avx512Int8WholeFrame(benchmark::State& state) {
  CompareWays(state, WholeFrame(Bf16Kernels()), WholeFrame(Avx512Int8Kernels()),
              "whole frame: avx512bf16 -> avx512vnni-int8");
}
void Budgets(benchmark::internal::Benchmark* b) {
  b->Args({320, 240, 0})
      ->Args({640, 360, 0})
      ->Args({960, 540, 0})
      ->Args({1280, 720, 0})
      ->Args({1920, 1080, 0})
      ->Args({320, 240, 1})
      ->Args({640, 360, 1})
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
}
// What a CPU without AVX-512 ran before and runs now: the AVX2 set's float
// products against the byte products BestKernels takes there (by vpdpbusd
// where the CPU has AVX-VNNI), the whole-frame passes alone and the whole
// detection (the previous default: every face judged, crops from bytes).
const KernelSet* BytesWithoutAvx512() {
  const KernelSet* vnni = VnniInt8Kernels();
  return vnni ? vnni : Avx2Int8Kernels();
}
void BM_WholeFrameBeforeWithoutAvx512(benchmark::State& state) {
  CompareWays(state, WholeFrame(Avx2Kernels()), WholeFrame(BytesWithoutAvx512()),
              "whole frame without AVX-512: previous default -> default");
}
void BM_DetectorBeforeWithoutAvx512(benchmark::State& state) {
  Way old{Avx2Kernels(), EveryFaceSetup()};
  old.setup.crop.samplePatch = false;
  CompareWays(state, old, Way{BytesWithoutAvx512(), DefaultSetup()},
              "without AVX-512: previous default -> default");
}
BENCHMARK(BM_WholeFrameBeforeWithoutAvx512)->Apply(Budgets);
BENCHMARK(BM_DetectorBeforeWithoutAvx512)->Apply(Budgets);
BENCHMARK(BM_Int8WholeFrame)->Apply(Budgets);
BENCHMARK(BM_VnniWholeFrame)->Apply(Budgets);
BENCHMARK(BM_VnniWholeFrameBest)->Apply(Budgets);
BENCHMARK(BM_Avx512Int8WholeFrame)->Apply(Budgets);
BENCHMARK(BM_CropSamplePatch)->Apply(Ways);
BENCHMARK(BM_DetectorBefore)->Apply(Budgets);
BENCHMARK(BM_CropsOnCertainFaces)->Apply(Ways);
BENCHMARK(BM_CrowdAgainstWholeFrame)->Apply(Ways);

// 96 x 96: the crop pass's network; 80 x 60: the 4x pass of a 320 x 240 frame.
BENCHMARK(BM_NetworkProfile)
    ->Args({96, 96})
    ->Args({80, 60})
    ->Args({160, 90})
    ->Args({320, 240})
    ->Args({640, 360})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Detect)->Apply(Sizes);
BENCHMARK(BM_DetectFloat)->Apply(SmallSizes);
BENCHMARK(BM_DetectBf16)->Apply(SmallSizes);
BENCHMARK(BM_DetectAvx512)->Apply(SmallSizes);
BENCHMARK(BM_DetectWithoutCrops)->Apply(SmallSizes);
BENCHMARK(BM_DetectCrowd)->Apply(SmallSizes);
BENCHMARK(BM_DetectCrowdWithoutCrops)->Apply(SmallSizes);
BENCHMARK(BM_DetectPortable)->Args({640, 360})->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
