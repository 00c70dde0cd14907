// Frame cost of the effect framework on the GL implementation at hand
// (llvmpipe on CI): a plain quick-start pass-through, the framework's
// pipeline (its fields rest when nothing reads them), the same with every
// stage forced on and with a moving input (what the debris frames, whose
// input moves, are compared with), person scope with the stabilise pass,
// Studio 3D, the main pass at 50% scale, motion reveal on a moving figure,
// debris thrown off the moving figure, and Full Frame debris, where no
// place can emit and debris rests: the main pass then draws straight, and
// the frame is also timed as its resting pass used to draw it (offscreen,
// then copied). Prints each frame time and its ratio to the plain
// pass-through, measured in the same run, and the field stage's share
// (mask, blurs, smoothing, motion, the physics pass) as the forced
// framework less the resting one, and Full Frame Studio 3D with the physics
// update split into its former two passes, to show what the joint pass saves,
// and with the flow window summed at every texel, to show what skipping it
// over a flat signal saves. Beside each wall-clock figure, the process's CPU
// time per frame (every llvmpipe thread), steadier on a shared machine.
// With --benchmark_repetitions (and --benchmark_enable_random_interleaving)
// each figure is its fastest repetition. With --debris-in-turn: Full Frame
// debris with nothing to emit only, its frames taken in turn with the ones
// it is compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "framework/fx_base.h"
#include "gl/objects.h"
#include "tools/glcontext/gl_context.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr const char* kPassThrough = "void main()\n{\n  fragColor = texture(inputTexture, i_uv);\n}\n";
constexpr const char* kReadsVelocity =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * vec4(bodyVel(i_uv), 0.0, 0.0);\n}\n";

class PlainEffect : public ffglqs::Effect {
 public:
  PlainEffect() { SetFragmentShader(kPassThrough); }
};

class FrameworkEffect : public fx::FXBase {
 public:
  // genericInertia: the source mentions neither bodyVel nor inertia, so the
  // wrapper sways it by the spring (9 physics-field taps per pixel).
  // readsPhysics: the source reads the body velocity, so the physics
  // passes run.
  FrameworkEffect(int scopePreset, bool genericInertia, bool readsPhysics = false) {
    SetupEffect(std::string(readsPhysics ? kReadsVelocity : kPassThrough) +
                    (genericInertia ? "" : "// the body's inertia acts elsewhere\n"),
                true, 6, scopePreset);
  }
  void Set(const std::string& name, float value) {
    for (uint32_t i = 0; i < ParamCount(); ++i)
      if (ParamAt(i)->Name() == name) ParamAt(i)->SetFloat(value);
  }
};

ovgl::Texture Figure(int shift) { return bench::KeyedFigure(kWidth, kHeight, shift); }

struct Scene {
  std::unique_ptr<hostgl::Context> context;
  ovgl::Texture input, moved;
  ovgl::RenderTarget output;
  ffgl::TextureInfo info{};
  ffgl::TextureInfo* list[1] = {&info};

  Scene() {
    context = bench::OpenGLContext();
    if (!context) return;
    // A keyed figure: an opaque ellipse on a transparent background; a
    // second copy 12 pixels to the right makes a moving input.
    input = Figure(0);
    moved = Figure(12);
    output.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8);
    info = {kWidth, kHeight, kWidth, kHeight, input.Get()};
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

std::map<std::string, double>& FrameMillis() {
  static std::map<std::string, double> millis;
  return millis;
}
// The process's CPU time per frame, every llvmpipe thread included: on a
// machine shared with other work it moves less than the wall clock does.
std::map<std::string, double>& FrameCpuMillis() {
  static std::map<std::string, double> millis;
  return millis;
}
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void RunFrames(benchmark::State& state, ffglqs::Plugin& effect, const std::string& name, bool moving = false) {
  Scene& scene = TheScene();
  if (!scene.context) {
    state.SkipWithError("no GL context");
    return;
  }
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  glBindFramebuffer(GL_FRAMEBUFFER, scene.output.Fbo());
  glViewport(0, 0, kWidth, kHeight);
  if (effect.InitGL(viewport) != ffglqs::FF_SUCCESS) {
    state.SkipWithError("GL initialisation failed");
    return;
  }
  ffgl::ProcessOpenGLRecord record{1, scene.list, scene.output.Fbo()};
  double seconds = 0.0;
  effect.ProcessOpenGL(&record);  // first frame creates the targets
  glFinish();
  int64_t frames = 0;
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    seconds += 1.0 / 60.0;
    if (moving) scene.info.Handle = (frames % 2 ? scene.moved : scene.input).Get();
    effect.SetHostTime(seconds);
    effect.ProcessOpenGL(&record);
    glFinish();
    ++frames;
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  // The fastest repetition: on a shared machine the slower ones measure the neighbours.
  const double ms = 1000.0 * elapsed / static_cast<double>(std::max<int64_t>(frames, 1));
  const auto kept = FrameMillis().find(name);
  FrameMillis()[name] = kept == FrameMillis().end() ? ms : std::min(kept->second, ms);
  const double cpuMs = 1000.0 * cpu / static_cast<double>(std::max<int64_t>(frames, 1));
  const auto keptCpu = FrameCpuMillis().find(name);
  FrameCpuMillis()[name] = keptCpu == FrameCpuMillis().end() ? cpuMs : std::min(keptCpu->second, cpuMs);
  scene.info.Handle = scene.input.Get();
  effect.DeInitGL();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void PlainPassThrough(benchmark::State& state) {
  PlainEffect effect;
  RunFrames(state, effect, "plain quick-start pass-through");
}
void FrameworkFullFrame(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  RunFrames(state, effect, "framework, full frame");
}
// The debris frames' input alternates between two pictures, which costs by
// itself: they are compared with this one.
void FrameworkFullFrameMoving(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  RunFrames(state, effect, "framework, full frame, moving", true);
}
void FrameworkFullFrameForced(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.ForceEveryStage(true);
  RunFrames(state, effect, "framework, full frame, every stage forced");
}
void FrameworkFullFrameStudio3D(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Studio_3D", 1.f);
  RunFrames(state, effect, "framework, full frame, Studio 3D 1");
}
void FrameworkFullFrameStudio3DSplitPhysics(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Studio_3D", 1.f);
  effect.SplitPhysicsPasses(true);
  RunFrames(state, effect, "framework, full frame, Studio 3D 1, split physics");
}
void FrameworkFullFrameStudio3DWholeWindows(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Studio_3D", 1.f);
  effect.WholePhysicsWindows(true);
  RunFrames(state, effect, "framework, full frame, Studio 3D 1, whole windows");
}
void FrameworkFullFrameDebris(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Material", 9.f);  // "Sparks"
  effect.Set("Debris", 1.f);
  RunFrames(state, effect, "framework, full frame, debris Sparks 1", true);
}
void FrameworkFullFrameDebrisRestingPass(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Material", 9.f);
  effect.Set("Debris", 1.f);
  effect.DrawRestingDebrisStraight(false);
  RunFrames(state, effect, "framework, full frame, debris Sparks 1, resting pass", true);
}
void FrameworkFullFrameDebrisForced(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Material", 9.f);
  effect.Set("Debris", 1.f);
  effect.ForceEveryStage(true);
  RunFrames(state, effect, "framework, full frame, debris Sparks 1, forced", true);
}
void FrameworkGenericInertia(benchmark::State& state) {
  FrameworkEffect effect(2, true);
  RunFrames(state, effect, "framework, full frame, generic inertia");
}
void FrameworkPersonStabilised(benchmark::State& state) {
  FrameworkEffect effect(0, false);
  RunFrames(state, effect, "framework, person scope (stabilise)");
}
void FrameworkStudio3D(benchmark::State& state) {
  FrameworkEffect effect(0, false);
  effect.Set("Studio_3D", 1.f);
  RunFrames(state, effect, "framework, person scope, Studio 3D 1");
}
void FrameworkStudio3DHalfScale(benchmark::State& state) {
  FrameworkEffect effect(0, false);
  effect.Set("Studio_3D", 1.f);
  effect.Set("Render_Scale", 3.f);
  RunFrames(state, effect, "framework, person scope, Studio 3D 1, 50%");
}
void FrameworkMotionReveal(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  effect.Set("Motion_Mode", 1.f);
  RunFrames(state, effect, "framework, full frame, motion reveal, moving", true);
}

void FrameworkPersonMoving(benchmark::State& state) {
  FrameworkEffect effect(0, false);
  RunFrames(state, effect, "framework, person scope, moving", true);
}
void FrameworkPersonMovingPhysics(benchmark::State& state) {
  FrameworkEffect effect(0, false, true);
  RunFrames(state, effect, "framework, person scope, moving, physics", true);
}
void FrameworkDebris(benchmark::State& state) {
  FrameworkEffect effect(0, false);
  effect.Set("Material", 9.f);  // "Sparks"
  effect.Set("Debris", 1.f);
  RunFrames(state, effect, "framework, person scope, moving, debris Sparks 1", true);
}

BENCHMARK(PlainPassThrough)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameMoving)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameForced)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameStudio3D)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameStudio3DSplitPhysics)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameStudio3DWholeWindows)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameDebris)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameDebrisRestingPass)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkFullFrameDebrisForced)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkGenericInertia)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkPersonStabilised)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkStudio3D)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkStudio3DHalfScale)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkMotionReveal)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkPersonMoving)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkPersonMovingPhysics)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(FrameworkDebris)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Full Frame debris with nothing to emit, drawn straight and through its
// resting pass, against the pipeline without debris and the plain
// pass-through: one frame of each in turn per round, so a shared machine's
// load falls on all alike; medians.
int InterleavedDebris() {
  Scene& scene = TheScene();
  if (!scene.context) return 1;
  PlainEffect plain;
  FrameworkEffect none(2, false), straight(2, false), resting(2, false);
  for (FrameworkEffect* effect : {&straight, &resting}) {
    effect->Set("Material", 9.f);
    effect->Set("Debris", 1.f);
  }
  resting.DrawRestingDebrisStraight(false);
  ffglqs::Plugin* effects[4] = {&plain, &none, &straight, &resting};
  const char* names[4] = {"plain quick-start pass-through", "framework, full frame, moving",
                          "debris Sparks 1, drawn straight", "debris Sparks 1, through its resting pass"};
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  glBindFramebuffer(GL_FRAMEBUFFER, scene.output.Fbo());
  glViewport(0, 0, kWidth, kHeight);
  for (ffglqs::Plugin* effect : effects)
    if (effect->InitGL(viewport) != ffglqs::FF_SUCCESS) return 1;
  ffgl::ProcessOpenGLRecord record{1, scene.list, scene.output.Fbo()};
  std::vector<double> ms[4];
  for (int frame = 0; frame < 300; ++frame) {
    scene.info.Handle = (frame % 2 ? scene.moved : scene.input).Get();
    for (int k = 0; k < 4; ++k) {
      effects[k]->SetHostTime(static_cast<double>(frame) / 60.0);
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      effects[k]->ProcessOpenGL(&record);
      glFinish();
      if (frame >= 10)
        ms[k].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  const double base = bench::Median(ms[0]), without = bench::Median(ms[1]);
  std::printf("%dx%d frames in turn, medians, ratio to the plain pass-through:\n", kWidth, kHeight);
  for (int k = 0; k < 4; ++k)
    std::printf("  %-50s %8.2f ms  x%.2f\n", names[k], bench::Median(ms[k]), bench::Median(ms[k]) / base);
  for (int k = 2; k < 4; ++k)
    std::printf("  %-50s %8.2f ms  x%.2f\n", (std::string(names[k]) + " adds").c_str(),
                bench::Median(ms[k]) - without, (bench::Median(ms[k]) - without) / base);
  for (ffglqs::Plugin* effect : effects) effect->DeInitGL();
  scene.info.Handle = scene.input.Get();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--debris-in-turn") return InterleavedDebris();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& millis = FrameMillis();
  const auto base = millis.find("plain quick-start pass-through");
  if (base == millis.end() || base->second <= 0.0) return 0;
  const auto& cpuMillis = FrameCpuMillis();
  const double cpuBase = cpuMillis.at(base->first);
  std::printf("\n%dx%d frame times, ratio to the plain pass-through (same run); then the process's CPU time\n"
              "per frame (all GL threads) and its ratio:\n",
              kWidth, kHeight);
  for (const auto& [name, ms] : millis)
    std::printf("  %-50s %8.2f ms  x%.2f  cpu %8.2f ms  x%.2f\n", name.c_str(), ms, ms / base->second,
                cpuMillis.at(name), cpuMillis.at(name) / cpuBase);
  auto difference = [&](const char* label, const char* from, const char* less) {
    const auto a = millis.find(from), b = millis.find(less);
    if (a == millis.end() || b == millis.end()) return;
    const double ms = a->second - b->second, cpu = cpuMillis.at(from) - cpuMillis.at(less);
    std::printf("  %-50s %8.2f ms  x%.2f  cpu %8.2f ms  x%.2f\n", label, ms, ms / base->second, cpu, cpu / cpuBase);
  };
  difference("field stage (forced less resting full frame)", "framework, full frame, every stage forced",
             "framework, full frame");
  difference("Studio 3D with its fields (full frame)", "framework, full frame, Studio 3D 1", "framework, full frame");
  difference("Studio 3D with its fields, split physics passes", "framework, full frame, Studio 3D 1, split physics",
             "framework, full frame");
  difference("flat windows skipped save (whole less skipping)", "framework, full frame, Studio 3D 1, whole windows",
             "framework, full frame, Studio 3D 1");
  difference("one physics pass saves (split less joint)", "framework, full frame, Studio 3D 1, split physics",
             "framework, full frame, Studio 3D 1");
  difference("resting debris, nothing to emit", "framework, full frame, debris Sparks 1",
             "framework, full frame, moving");
  difference("resting debris through its resting pass", "framework, full frame, debris Sparks 1, resting pass",
             "framework, full frame, moving");
  difference("debris forced, nothing to emit", "framework, full frame, debris Sparks 1, forced",
             "framework, full frame, moving");
  // Debris brings the fields with it when nothing else reads them.
  difference("debris with its fields", "framework, person scope, moving, debris Sparks 1",
             "framework, person scope, moving");
  difference("debris alone (less the physics passes)", "framework, person scope, moving, debris Sparks 1",
             "framework, person scope, moving, physics");
  return 0;
}
