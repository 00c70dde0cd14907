// The render thread's logo work per frame while the logo file is saved again
// every 2.5 s of a 60 fps show: each frame refreshes the logo and waits for
// the GPU (glFinish), so an upload is counted in the frame that makes it.
// Two shows in one run: the look-up waited for in the frame that asks (the
// synchronous test mode, as the render thread did before the logo worker)
// and the look-up on the worker. Prints the median and worst frame of each.
// Usage: brand_logo_frames_bench [PICTURE] (default: a generated 4096 x 3072 PNG).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "brand/assets/brand_logo.h"
#include "gl/gl.h"
#include "tools/glcontext/gl_context.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> PictureBytes(int argc, char** argv) {
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int w = 4096, h = 3072;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  std::mt19937 random(1);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i / 4 % w) ^ (random() & 15));
  std::vector<char> out;
  stbi_write_png_to_func(
      [](void* c, void* d, int n) {
        auto* v = static_cast<std::vector<char>*>(c);
        v->insert(v->end(), static_cast<char*>(d), static_cast<char*>(d) + n);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

struct Figures {
  double median = 0, worst = 0;
};

Figures Show(const fs::path& file, const std::vector<char>& bytes, bool wait) {
  constexpr int kFrames = 600, kSaveEvery = 150;  // 10 s at 60 fps, saved every 2.5 s
  std::vector<double> ms;
  brand::BrandLogo logo;
  logo.SetWaitForLookUps(wait);
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame % kSaveEvery == 0) {
      std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(frame));
    }
    const auto start = std::chrono::steady_clock::now();
    logo.RefreshLogo(file.string(), frame / 60.0);
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // A frame of the show lasts 16.7 ms whatever the logo did.
    const double rest = 1000.0 / 60.0 - ms.back();
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(rest));
  }
  logo.Release();
  Figures f;
  f.worst = *std::max_element(ms.begin(), ms.end());
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  f.median = ms[ms.size() / 2];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto context = hostgl::Context::Create(&error);
  if (!context) {
    std::fprintf(stderr, "no GL context: %s\n", error.c_str());
    return 1;
  }
  const std::vector<char> bytes = PictureBytes(argc, argv);
  const fs::path folder = fs::temp_directory_path() / "ov-logo-frames-bench";
  fs::create_directories(folder);
  const fs::path file = folder / "logo.png";
  const Figures waited = Show(file, bytes, true);
  const Figures worker = Show(file, bytes, false);
  fs::remove_all(folder);
  std::printf("logo of %.1f MB saved every 2.5 s, 600 frames at 60 fps; logo work per frame (ms):\n",
              static_cast<double>(bytes.size()) / 1e6);
  std::printf("  look-up waited for in the frame: median %.3f, worst %.1f\n", waited.median, waited.worst);
  std::printf("  look-up on the logo worker:      median %.3f, worst %.1f\n", worker.median, worker.worst);
  std::printf("  worst frame, worker / waited: %.3f\n", worker.worst / waited.worst);
  return 0;
}
