// Labels benchmarks: the catalogue build over a folder
// of 300 font files, and SetRow of a new 20-character label with a warm and
// a cold glyph cache. Prints the cold / warm ratio measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "labels/font_catalogue.h"
#include "labels/label_atlas.h"
#include "labels/text_layout.h"
#include "tools/glcontext/gl_context.h"

namespace {
namespace fs = std::filesystem;

// 300 real font files (the eight pinned faces, copied round-robin).
fs::path FontFolder() {
  // The static's initialiser runs once per process, so repeated calls of the benchmark share one
  // set of copies.
  static fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / "ov_labels_bench_fonts";
    // Leftovers of an earlier run must go first: copy_file without options throws when the target
    // exists, and stray files would change the count.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const char* files[] = {"anton/400Regular/Anton_400Regular.ttf", "oswald/400Regular/Oswald_400Regular.ttf",
                           "bebas-neue/400Regular/BebasNeue_400Regular.ttf",
                           "be-vietnam-pro/900Black/BeVietnamPro_900Black.ttf",
                           "archivo-black/400Regular/ArchivoBlack_400Regular.ttf",
                           "share-tech-mono/400Regular/ShareTechMono_400Regular.ttf",
                           "vt323/400Regular/VT323_400Regular.ttf",
                           "press-start-2p/400Regular/PressStart2P_400Regular.ttf"};
    for (int i = 0; i < 300; ++i) {
      // 300 is 37 x 8 + 4, so the first four faces get 38 copies and the others 37. The index in
      // the target name keeps the copies apart.
      fs::copy_file(std::string(OV_NODE_MODULES) + "/@expo-google-fonts/" + files[i % 8],
                    dir / ("font" + std::to_string(i) + ".ttf"));
    }
    return dir;
  }();
  return folder;
}

void BM_CatalogueBuild300Files(benchmark::State& state) {
  const std::vector<std::string> folders = {FontFolder().string()};
  for (auto _ : state) {
    // The catalogue is also destroyed inside the iteration, so the figure includes freeing it.
    labels::FontCatalogue c = labels::BuildFontCatalogue(folders);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_CatalogueBuild300Files)->Unit(benchmark::kMillisecond);

hostgl::Context* Gl() {
  // Creation is tried once and its result kept, null included, so a failure is printed once and
  // later callers just skip. The released context is never deleted and so outlives every atlas.
  static hostgl::Context* context = [] {
    std::string error;
    auto c = hostgl::Context::Create(&error);
    if (!c) std::fprintf(stderr, "no GL context: %s\n", error.c_str());
    return c.release();
  }();
  return context;
}

// A new 20-character label each call: the key always changes.
std::string Label(uint64_t n) {
  char text[32];
  // The multiplier is odd, so the four hex digits differ across any 65536 consecutive n. For n = 0
  // the text is "SUBJECT 1EEF X:00 Y", for n = 1 "SUBJECT BD26 X:01 Y".
  std::snprintf(text, sizeof text, "SUBJECT %04X X:%02d Y", unsigned(n * 40503u + 7919u) & 0xFFFFu, int(n % 100));
  return text;  // 20 characters
}

void SetRowBench(benchmark::State& state, bool cold) {
  if (!Gl()) {
    state.SkipWithError("no GL context");
    return;
  }
  const labels::FontEntry entry = labels::FixedFontEntries()[labels::kLabelDefaultEntry];
  labels::LabelAtlas atlas;
  atlas.SetWaitForRows(true);  // the drawing itself, which live use pays on the label worker
  atlas.Create(1024, 48, 24);
  uint64_t n = 0;
  for (int i = 0; i < 200; ++i) atlas.SetRow(0, entry, Label(n++));  // warm every glyph and bucket
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      labels::ClearGlyphCache();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(atlas.SetRow(int(n % 24), entry, Label(n)));
    ++n;
  }
  atlas.Release();
}
void BM_SetRowNewLabelWarmGlyphCache(benchmark::State& state) { SetRowBench(state, false); }
void BM_SetRowNewLabelColdGlyphCache(benchmark::State& state) { SetRowBench(state, true); }
BENCHMARK(BM_SetRowNewLabelWarmGlyphCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetRowNewLabelColdGlyphCache)->Unit(benchmark::kMicrosecond);

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // real time per iteration, in the run's unit
  void ReportRuns(const std::vector<Run>& runs) override {
    // Keys are full benchmark names. Options such as MinTime or Repetitions add a suffix to the
    // name, and main's exact look-ups would then miss.
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    // The base class still prints the usual console table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto warm = reporter.times.find("BM_SetRowNewLabelWarmGlyphCache");
  auto cold = reporter.times.find("BM_SetRowNewLabelColdGlyphCache");
  // A benchmark filter can leave either entry out, and without a GL context both are skipped; the
  // ratio is then not printed. The test for a positive time also prevents a division by zero.
  if (warm != reporter.times.end() && cold != reporter.times.end() && warm->second > 0) {
    std::printf("SetRow of a new 20-character label: cold / warm glyph cache = %.2f\n", cold->second / warm->second);
  }
  benchmark::Shutdown();
  return 0;
}
