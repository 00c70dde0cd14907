// Frame cost of the effect framework on the GL implementation at hand
// (llvmpipe on CI): a plain quick-start pass-through, the framework's
// pipeline (its fields rest when nothing reads them), the same with every
// stage forced on, person scope with the stabilise pass, Studio 3D, the
// main pass at 50% scale, motion reveal on a moving figure, debris thrown
// off the moving figure, and Full Frame debris, where no place can emit
// and debris rests. Prints each frame time and its ratio to the plain
// pass-through, measured in the same run, and the field stage's share
// (mask, blurs, smoothing, motion, the physics pass) as the forced
// framework less the resting one, and Full Frame Studio 3D with the physics
// update split into its former two passes, to show what the joint pass saves,
// and with the flow window summed at every texel, to show what skipping it
// where there is nothing to track saves. Each framework stage on its own is the difference of two of those frames
// (an effect whose source reads one field makes that field's stage run).
// With --benchmark_repetitions (and --benchmark_enable_random_interleaving)
// each figure is its fastest repetition; within one, each figure is its
// fastest pair of frames. --size WxH sets the frame size
// (1280 x 720 by default); --json prints the frames and stages as one JSON
// object per line instead of the text summary. With --debris-in-turn: Full
// Frame debris with nothing to emit only, its frames taken in turn with the
// ones it is compared with. With --studio3d-in-turn: Full Frame Studio 3D,
// still and moving, against the pipeline at rest and the plain
// pass-through, and with the mask field and physics tiles as they cost
// before (blur passes summing, 8 x 8 tiles skipping flat windows only), in
// turn the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "framework/fx_base.h"
#include "gl/objects.h"
#include "tools/glcontext/gl_context.h"

namespace {

uint32_t kWidth = 1280, kHeight = 720;  // --size
constexpr const char* kPassThrough = "void main()\n{\n  fragColor = texture(inputTexture, i_uv);\n}\n";
constexpr const char* kReadsVelocity =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * vec4(bodyVel(i_uv), 0.0, 0.0);\n}\n";
// One texel of a field read: the least that makes its stage run.
constexpr const char* kReadsMask =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * texture(maskField, i_uv);\n}\n";
constexpr const char* kReadsMotion =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * texture(motionField, i_uv);\n}\n";
constexpr const char* kReadsPhysics =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * texture(physField, i_uv);\n}\n";
constexpr const char* kReadsEveryField =
    "void main()\n{\n  fragColor = texture(inputTexture, i_uv) + 0.0 * (texture(physField, i_uv) +\n"
    "      texture(motionField, i_uv));\n}\n";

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
  FrameworkEffect(int scopePreset, bool genericInertia, bool readsPhysics = false)
      : FrameworkEffect(scopePreset, genericInertia, readsPhysics ? kReadsVelocity : kPassThrough) {}
  FrameworkEffect(int scopePreset, bool genericInertia, const char* source) {
    SetupEffect(std::string(source) + (genericInertia ? "" : "// the body's inertia acts elsewhere\n"), true, 6,
                scopePreset);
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
  // The fastest run of kWindow frames (an even count, so a moving input
  // shows both positions): on a shared machine the slower ones measure the
  // neighbours, and a window is far cheaper than a repetition, which pays
  // every program's first draw again.
  constexpr int64_t kWindow = 2;
  int64_t frames = 0;
  double fastest = 0.0;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto windowStart = start;
  for (auto _ : state) {
    seconds += 1.0 / 60.0;
    if (moving) scene.info.Handle = (frames % 2 ? scene.moved : scene.input).Get();
    effect.SetHostTime(seconds);
    effect.ProcessOpenGL(&record);
    glFinish();
    if (++frames % kWindow == 0) {
      const auto now = Clock::now();
      const double window = std::chrono::duration<double>(now - windowStart).count() / kWindow;
      fastest = frames == kWindow ? window : std::min(fastest, window);
      windowStart = now;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // Fewer frames than a window: their mean. And the fastest repetition.
  const double ms =
      1000.0 * (frames >= kWindow ? fastest : elapsed / static_cast<double>(std::max<int64_t>(frames, 1)));
  const auto kept = FrameMillis().find(name);
  FrameMillis()[name] = kept == FrameMillis().end() ? ms : std::min(kept->second, ms);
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

void FrameworkFullFrameMoving(benchmark::State& state) {
  FrameworkEffect effect(2, false);
  RunFrames(state, effect, "framework, full frame, moving", true);
}
void FrameworkReadsMask(benchmark::State& state) {
  FrameworkEffect effect(2, false, kReadsMask);
  RunFrames(state, effect, "framework, full frame, reads the mask field");
}
void FrameworkReadsMotion(benchmark::State& state) {
  FrameworkEffect effect(2, false, kReadsMotion);
  RunFrames(state, effect, "framework, full frame, moving, reads the motion field", true);
}
void FrameworkReadsPhysics(benchmark::State& state) {
  FrameworkEffect effect(2, false, kReadsPhysics);
  RunFrames(state, effect, "framework, full frame, reads the physics field");
}
void FrameworkPersonMovingEveryField(benchmark::State& state) {
  FrameworkEffect effect(0, false, kReadsEveryField);
  RunFrames(state, effect, "framework, person scope, moving, reads every field", true);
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

BENCHMARK(PlainPassThrough)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameForced)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameStudio3D)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameStudio3DSplitPhysics)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameStudio3DWholeWindows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameDebris)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameDebrisRestingPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameDebrisForced)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkGenericInertia)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkPersonStabilised)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkStudio3D)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkStudio3DHalfScale)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkMotionReveal)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkPersonMoving)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkPersonMovingPhysics)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkDebris)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkFullFrameMoving)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkReadsMask)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkReadsMotion)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkReadsPhysics)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FrameworkPersonMovingEveryField)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A stage on its own: the frame that runs it less the frame that does not.
struct StageFigure {
  const char* stage;
  const char* from;
  const char* less;
};
const StageFigure kStages[] = {
    {"framework at rest (no field read)", "framework, full frame", "plain quick-start pass-through"},
    {"stabilise (person scope)", "framework, person scope (stabilise)", "framework, full frame"},
    {"mask field", "framework, full frame, reads the mask field", "framework, full frame"},
    {"motion field (moving input)", "framework, full frame, moving, reads the motion field",
     "framework, full frame, moving"},
    {"physics passes (less the mask they read)", "framework, full frame, reads the physics field",
     "framework, full frame, reads the mask field"},
    {"every field stage forced", "framework, full frame, every stage forced", "framework, full frame"},
    {"generic inertia (the sway and its fields)", "framework, full frame, generic inertia", "framework, full frame"},
    {"Studio 3D 1 with its fields", "framework, full frame, Studio 3D 1", "framework, full frame"},
    {"Studio 3D 1 alone (less the mask and physics)", "framework, full frame, Studio 3D 1",
     "framework, full frame, reads the physics field"},
    {"Studio 3D at 50% render scale, with its fields", "framework, person scope, Studio 3D 1, 50%",
     "framework, person scope (stabilise)"},
    {"one physics pass saves (split less joint)", "framework, full frame, Studio 3D 1, split physics",
     "framework, full frame, Studio 3D 1"},
    {"motion reveal (moving input)", "framework, full frame, motion reveal, moving", "framework, full frame, moving"},
    {"physics windows with nothing to track skipped save (whole less skipping)", "framework, full frame, Studio 3D 1, whole windows",
     "framework, full frame, Studio 3D 1"},
    // The debris frames' input alternates between two pictures, which costs
    // by itself: they are compared with a frame of the same input.
    {"debris, nothing to emit (full frame)", "framework, full frame, debris Sparks 1", "framework, full frame, moving"},
    {"debris, nothing to emit, through its resting pass", "framework, full frame, debris Sparks 1, resting pass",
     "framework, full frame, moving"},
    {"debris forced, nothing to emit", "framework, full frame, debris Sparks 1, forced",
     "framework, full frame, moving"},
    // Debris brings the fields with it when nothing else reads them.
    {"debris with pieces, with its fields", "framework, person scope, moving, debris Sparks 1",
     "framework, person scope, moving"},
    {"debris with pieces alone (less its fields)", "framework, person scope, moving, debris Sparks 1",
     "framework, person scope, moving, reads every field"},
};

bool ParseSize(const char* text) {
  int width = 0, height = 0;
  if (std::sscanf(text, "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return false;
  kWidth = static_cast<uint32_t>(width);
  kHeight = static_cast<uint32_t>(height);
  return true;
}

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
  std::printf("%ux%u frames in turn, medians, ratio to the plain pass-through:\n", kWidth, kHeight);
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

// Full Frame Studio 3D 1 on a still and on a moving figure, and the same
// with the blur passes summing and the former physics tiles (what they cost
// before), against the pipeline without Studio 3D on the same input and the
// plain pass-through: one frame of each in turn per round; medians.
int InterleavedStudio3D() {
  Scene& scene = TheScene();
  if (!scene.context) return 1;
  PlainEffect plain;
  FrameworkEffect rest(2, false), still(2, false), stillBefore(2, false), restMoving(2, false), moving(2, false),
      movingBefore(2, false), mask(2, false, kReadsMask), physics(2, false, kReadsPhysics);
  for (FrameworkEffect* effect : {&still, &stillBefore, &moving, &movingBefore}) effect->Set("Studio_3D", 1.f);
  for (FrameworkEffect* effect : {&stillBefore, &movingBefore}) {
    effect->BlurFullFrameMask(true);
    effect->FormerPhysicsTiles(true);
  }
  struct Entry {
    ffglqs::Plugin* effect;
    const char* name;
    bool moving;
  };
  const Entry entries[] = {
      {&plain, "plain quick-start pass-through", false},
      {&rest, "framework, full frame", false},
      {&still, "Studio 3D 1", false},
      {&stillBefore, "Studio 3D 1, mask and tiles as before", false},
      {&restMoving, "framework, full frame, moving", true},
      {&moving, "Studio 3D 1, moving", true},
      {&movingBefore, "Studio 3D 1, moving, mask and tiles as before", true},
      {&mask, "framework, full frame, reads the mask field", false},
      {&physics, "framework, full frame, reads the physics field", false},
  };
  constexpr int kCount = sizeof(entries) / sizeof(entries[0]);
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  glBindFramebuffer(GL_FRAMEBUFFER, scene.output.Fbo());
  glViewport(0, 0, kWidth, kHeight);
  for (const Entry& e : entries)
    if (e.effect->InitGL(viewport) != ffglqs::FF_SUCCESS) return 1;
  ffgl::ProcessOpenGLRecord record{1, scene.list, scene.output.Fbo()};
  std::vector<double> ms[kCount];
  for (int frame = 0; frame < 300; ++frame) {
    for (int k = 0; k < kCount; ++k) {
      scene.info.Handle = (entries[k].moving && frame % 2 ? scene.moved : scene.input).Get();
      entries[k].effect->SetHostTime(static_cast<double>(frame) / 60.0);
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      entries[k].effect->ProcessOpenGL(&record);
      glFinish();
      if (frame >= 10)
        ms[k].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  double median[kCount];
  for (int k = 0; k < kCount; ++k) median[k] = bench::Median(ms[k]);
  const double base = median[0];
  std::printf("%ux%u frames in turn, medians, ratio to the plain pass-through:\n", kWidth, kHeight);
  for (int k = 0; k < kCount; ++k)
    std::printf("  %-50s %8.2f ms  x%.2f\n", entries[k].name, median[k], median[k] / base);
  // Each Studio 3D frame less the frame without it on the same input, and
  // what of that the mask field, the physics passes and the drawing take.
  struct Difference {
    const char* name;
    int with, without;
  };
  const Difference differences[] = {
      {"Studio 3D 1 adds", 2, 1},
      {"Studio 3D 1, mask and tiles as before, adds", 3, 1},
      {"Studio 3D 1, moving, adds", 5, 4},
      {"Studio 3D 1, moving, mask and tiles as before, adds", 6, 4},
      {"of which the mask field", 7, 1},
      {"of which the physics passes", 8, 7},
      {"of which Studio 3D's drawing", 2, 8},
  };
  for (const Difference& d : differences)
    std::printf("  %-50s %8.2f ms  x%.2f\n", d.name, median[d.with] - median[d.without],
                (median[d.with] - median[d.without]) / base);
  for (const Entry& e : entries) e.effect->DeInitGL();
  scene.info.Handle = scene.input.Get();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--debris-in-turn") return InterleavedDebris();
  if (argc > 1 && std::string(argv[1]) == "--studio3d-in-turn") return InterleavedStudio3D();
  benchmark::Initialize(&argc, argv);
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc && ParseSize(argv[i + 1])) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: framework_pipeline_bench [benchmark flags] [--size WxH] [--json]\n");
      return 2;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& millis = FrameMillis();
  const auto base = millis.find("plain quick-start pass-through");
  if (base == millis.end() || base->second <= 0.0) return 0;
  if (json) {
    for (const auto& [name, ms] : millis)
      std::printf("{\"frame\": \"%s\", \"size\": [%u, %u], \"ms\": %.4f, \"ratio\": %.4f}\n", name.c_str(), kWidth,
                  kHeight, ms, ms / base->second);
    for (const StageFigure& s : kStages) {
      const auto a = millis.find(s.from), b = millis.find(s.less);
      if (a == millis.end() || b == millis.end()) continue;
      const double ms = a->second - b->second;
      std::printf("{\"stage\": \"%s\", \"size\": [%u, %u], \"ms\": %.4f, \"ratio\": %.4f}\n", s.stage, kWidth,
                  kHeight, ms, ms / base->second);
    }
    return 0;
  }
  std::printf("\n%ux%u frame times, ratio to the plain pass-through (same run):\n", kWidth, kHeight);
  for (const auto& [name, ms] : millis) std::printf("  %-55s %8.2f ms  x%.2f\n", name.c_str(), ms, ms / base->second);
  std::printf("\neach stage on its own (one frame less another):\n");
  for (const StageFigure& s : kStages) {
    const auto a = millis.find(s.from), b = millis.find(s.less);
    if (a != millis.end() && b != millis.end())
      std::printf("  %-55s %8.2f ms  x%.2f\n", s.stage, a->second - b->second, (a->second - b->second) / base->second);
  }
  return 0;
}
