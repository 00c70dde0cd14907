// Figures for the logo path: decoding and shrinking real PNGs, refusing a
// header that claims a huge picture, and the periodic folder look-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "brand/assets/logo_file.h"
#include "brand/assets/logo_image.h"

namespace {

// Red and green follow x and y modulo 256 and alpha is x ^ y, so the picture has many levels of
// transparency: pixel (300, 5) gets red 44, green 5, alpha 41.
std::vector<uint8_t> GradientPng(int w, int h) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 90, p[3] = static_cast<uint8_t>(x ^ y);
    }
  std::vector<uint8_t> out;
  // The writer hands over encoded bytes through the callback, which appends them to out, so the
  // result is right however many pieces arrive. The last argument is the row stride in bytes.
  stbi_write_png_to_func(
      [](void* c, void* d, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(c);
        v->insert(v->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

void BM_DecodeLogo(benchmark::State& state) {
  // The arguments are width, then height. Encoding happens before the loop, so only decoding is
  // timed.
  const std::vector<uint8_t> png = GradientPng(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(brand::DecodeLogo(png.data(), png.size()));
  state.counters["file_kB"] = static_cast<double>(png.size()) / 1024.0;
}
BENCHMARK(BM_DecodeLogo)->Args({512, 256})->Args({4096, 1024})->Args({5000, 100})->Unit(benchmark::kMillisecond);

void BM_RefuseHugeHeader(benchmark::State& state) {
  std::vector<uint8_t> png = GradientPng(4, 4);
  const uint8_t claim[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};  // 60000 x 60000
  // A PNG starts with an 8-byte signature, a 4-byte chunk length and the 4 letters IHDR, so the
  // big-endian width sits at byte 16 and the height at 20; 0xEA60 is 60000.
  std::copy(claim, claim + 8, png.begin() + 16);
  for (auto _ : state) benchmark::DoNotOptimize(brand::DecodeLogo(png.data(), png.size()));
}
BENCHMARK(BM_RefuseHugeHeader);

void BM_FolderLookUp(benchmark::State& state) {
  // Four folders without a logo: the worst case of the 2-second look-up.
  const auto root = std::filesystem::temp_directory_path() / "ov-brand-bench";
  std::vector<std::string> folders;
  for (const char* name : {"a", "b", "c", "d"}) {
    std::filesystem::create_directories(root / name);
    folders.push_back((root / name).string() + "/");
  }
  for (auto _ : state) benchmark::DoNotOptimize(brand::FindLogoInFolders(folders));
  // The framework may call this function several times to settle the iteration count; each call
  // creates the folders afresh and removes them outside the timed loop.
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_FolderLookUp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
