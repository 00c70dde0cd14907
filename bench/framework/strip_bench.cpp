// Frame cost of LED strips against their transposes (columns) on the GL
// implementation at hand: the framework's pipeline in person scope with the
// physics passes, so every field runs. Prints each size's frame time and the
// ratio column / strip, measured in the same run; the field grid has the
// same texel count both ways, so the ratio stays near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_gl.h"
#include "framework/fx_base.h"
#include "gl/objects.h"
#include "tools/glcontext/gl_context.h"

namespace {

constexpr int kInputWidth = 640, kInputHeight = 360;

class FieldsEffect : public fx::FXBase {
 public:
  // Person scope; the source names physField, so the physics passes run.
  FieldsEffect() {
    SetupEffect("void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * texture(physField, i_uv);\n}\n",
                true, 6, 0);
  }
};

struct Context {
  std::unique_ptr<hostgl::Context> context;
  ovgl::Texture input;

  Context() {
    context = bench::OpenGLContext();
    if (!context) return;
    input = bench::KeyedFigure(kInputWidth, kInputHeight);
  }
};

Context& TheContext() {
  static Context context;
  return context;
}

std::map<std::pair<int, int>, double>& FrameMillis() {
  static std::map<std::pair<int, int>, double> millis;
  return millis;
}

void Frames(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Context& scene = TheContext();
  if (!scene.context) {
    state.SkipWithError("no GL context");
    return;
  }
  ovgl::RenderTarget output;
  if (!output.Create(width, height, ovgl::TargetFormat::RGBA8)) {
    state.SkipWithError("no output target");
    return;
  }
  FieldsEffect effect;
  const ffgl::Viewport viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  glBindFramebuffer(GL_FRAMEBUFFER, output.Fbo());
  glViewport(0, 0, width, height);
  if (effect.InitGL(viewport) != ffglqs::FF_SUCCESS) {
    state.SkipWithError("GL initialisation failed");
    return;
  }
  ffgl::TextureInfo info{kInputWidth, kInputHeight, kInputWidth, kInputHeight, scene.input.Get()};
  ffgl::TextureInfo* list[1] = {&info};
  ffgl::ProcessOpenGLRecord record{1, list, output.Fbo()};
  if (effect.ProcessOpenGL(&record) != ffglqs::FF_SUCCESS) {  // the first frame creates the targets
    state.SkipWithError("frame refused");
    effect.DeInitGL();
    return;
  }
  glFinish();
  double seconds = 0.0;
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    seconds += 1.0 / 60.0;
    effect.SetHostTime(seconds);
    effect.ProcessOpenGL(&record);
    glFinish();
    ++frames;
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  FrameMillis()[{width, height}] = 1000.0 * elapsed / static_cast<double>(std::max<int64_t>(frames, 1));
  effect.DeInitGL();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

const int kStrips[][2] = {{1920, 48}, {1200, 32}, {1024, 16}, {512, 8}, {300, 1}, {2048, 64}, {1920, 1080}};

void StripsAndColumns(benchmark::internal::Benchmark* b) {
  for (const auto& s : kStrips) {
    b->Args({s[0], s[1]});
    b->Args({s[1], s[0]});
  }
}

BENCHMARK(Frames)->Apply(StripsAndColumns)->Unit(benchmark::kMillisecond)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& millis = FrameMillis();
  std::printf("\nframe times, strip and its transpose (same run):\n");
  for (const auto& s : kStrips) {
    const auto strip = millis.find({s[0], s[1]}), column = millis.find({s[1], s[0]});
    if (strip == millis.end() || column == millis.end()) continue;
    std::printf("  %5d x %-5d %8.2f ms   %5d x %-5d %8.2f ms   column / strip x%.2f\n", s[0], s[1], strip->second, s[1],
                s[0], column->second, column->second / strip->second);
  }
  return 0;
}
