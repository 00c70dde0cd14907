#include "tools/visagrid/soak_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gl/objects.h"
#include "gl/state.h"
#include "platform/platform.h"
#include "tools/visagrid/driver_bindings.h"
#include "tools/visagrid/host_log.h"
#include "tools/visagrid/parameter_values.h"
#include "tools/visagrid/picture_io.h"
#include "tools/visagrid/progress_line.h"
#include "tools/visagrid/session.h"
#include "tools/visagrid/show_frames.h"
#include "tools/visagrid/soak_memory.h"

namespace visagrid {
namespace {

const char* kUsage =
    "usage: visagrid soak PLUGIN --input PATH... [--frames N] [--size WxH] [--instances K]\n"
    "                     [--release-every N] [--resize-every N] [--scene-frames N] [--warmup N]\n"
    "                     [--sample-every N] [--max-growth-mb M] [--max-module-growth-kb K]\n"
    "                     [--leak-bytes-per-frame N] [--json]";

struct SoakOptions {
  std::string plugin;
  std::vector<std::string> inputs;
  int frames = 20000;
  int width = 640, height = 360;
  int instances = 3;
  int releaseEvery = 2000;
  int resizeEvery = 3000;
  int sceneFrames = 150;
  int warmup = -1;  // -1: a quarter of the frames, at least one turn through every font
  int sampleEvery = 0;  // 0: a quarter of the release period
  GrowthLimits limits;
  int leakBytesPerFrame = 0;  // test only: proves the growth checks catch a leak
  bool json = false;
};

SoakOptions ParseSoakOptions(int argc, char** argv) {
  SoakOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw HostError(arg + " needs a value\n" + kUsage);
      return argv[++i];
    };
    if (arg == "--input") {
      options.inputs.push_back(next());
    } else if (arg == "--frames") {
      options.frames = static_cast<int>(ParseInteger(next(), arg, 1, 10000000, kUsage));
    } else if (arg == "--size") {
      std::string size = next();
      size_t x = size.find_first_of("xX");
      if (x == std::string::npos) throw HostError("--size expects WxH, got \"" + size + "\"");
      options.width = static_cast<int>(ParseInteger(size.substr(0, x), arg, 16, 8192, kUsage));
      options.height = static_cast<int>(ParseInteger(size.substr(x + 1), arg, 16, 8192, kUsage));
    } else if (arg == "--instances") {
      options.instances = static_cast<int>(ParseInteger(next(), arg, 1, 16, kUsage));
    } else if (arg == "--release-every") {
      options.releaseEvery = static_cast<int>(ParseInteger(next(), arg, 1, 10000000, kUsage));
    } else if (arg == "--resize-every") {
      options.resizeEvery = static_cast<int>(ParseInteger(next(), arg, 1, 10000000, kUsage));
    } else if (arg == "--scene-frames") {
      options.sceneFrames = static_cast<int>(ParseInteger(next(), arg, 2, 100000, kUsage));
    } else if (arg == "--warmup") {
      options.warmup = static_cast<int>(ParseInteger(next(), arg, 0, 10000000, kUsage));
    } else if (arg == "--sample-every") {
      options.sampleEvery = static_cast<int>(ParseInteger(next(), arg, 1, 10000000, kUsage));
    } else if (arg == "--max-growth-mb") {
      options.limits.residentMb = static_cast<double>(ParseInteger(next(), arg, 0, 100000, kUsage));
    } else if (arg == "--max-module-growth-kb") {
      options.limits.moduleKb = static_cast<double>(ParseInteger(next(), arg, 0, 100000000, kUsage));
    } else if (arg == "--leak-bytes-per-frame") {
      options.leakBytesPerFrame = static_cast<int>(ParseInteger(next(), arg, 0, 1 << 24, kUsage));
    } else if (arg == "--json") {
      options.json = true;
    } else if (options.plugin.empty() && !arg.empty() && arg[0] != '-') {
      options.plugin = arg;
    } else {
      throw HostError("unexpected argument " + arg + "\n" + kUsage);
    }
  }
  if (options.plugin.empty() || options.inputs.empty()) throw HostError(kUsage);
  if (options.sampleEvery == 0) options.sampleEvery = std::max(1, options.releaseEvery / 4);
  return options;
}

// Every instance shows each Font option for this many frames, one after the other.
constexpr int kFramesPerFont = 17;

// Gives 0 both for a parameter the plug-in lacks and for one without options. Callers treat 0 as
// "leave it out", which also keeps it from becoming a divisor.
size_t OptionCount(const PluginDescription& description, const char* name) {
  for (const auto& p : description.parameters)
    if (p.name == name) return p.elements.size();
  return 0;
}

// The parameters a VJ turns during the show, different ones on different
// beats. The logo changes between the show's pictures and none, scene by
// scene, and goes through its places.
std::vector<std::string> FrameAssignments(const PluginDescription& description, int frame, int instance,
                                          const std::vector<std::string>& logos, int sceneFrames) {
  // Only what the plug-in has: a reference plug-in soaks under the same show.
  auto has = [&](const char* name) {
    for (const auto& p : description.parameters)
      if (p.name == name) return true;
    return false;
  };
  auto elements = [&](const char* name) { return OptionCount(description, name); };
  std::vector<std::string> out;
  const int k = frame + 37 * instance;
  if (size_t n = elements("Style")) out.push_back("Style=" + std::to_string((k / 5) % n));
  if (size_t n = elements("Detection")) out.push_back("Detection=" + std::to_string((k / 13) % n));
  if (size_t n = elements("Font")) out.push_back("Font=" + std::to_string((k / kFramesPerFont) % n));
  if (size_t n = elements("Label_Mode")) out.push_back("Label_Mode=" + std::to_string((k / 29) % n));
  static const char* kNames[] = {"Ada, Bo|Cy", "Dana\nEli", "", "Frances Ng, Gus, H\xC3\xA9l\xC3\xA8ne, \xE5\xAE\x89"};
  if (has("Names"))
    out.push_back("Names=" + std::string(kNames[(k / 3) % 4]) + (k % 2 ? " #" + std::to_string(k) : ""));
  if (has("Tint")) out.push_back("Tint=" + FloatText(static_cast<float>((k % 100) / 99.0)));
  if (has("Logo") && !logos.empty()) {
    const size_t pick = static_cast<size_t>(k / sceneFrames) % (logos.size() + 1);
    out.push_back("Logo=" + (pick == logos.size() ? std::string() : logos[pick]));
  }
  if (size_t n = elements("Logo_Place")) out.push_back("Logo_Place=" + std::to_string((k / 41) % n));
  return out;
}

// Timing of one render call: until it returned, the GPU work still pending after that, and the
// pass-through copy of the same frame for comparison. The indices stay -1 until a call has been
// recorded.
struct SlowCall {
  double callMs = 0.0, gpuMs = 0.0, passMs = 0.0;
  int frame = -1, instance = -1;
};

double Mb(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int RunSoakCommand(int argc, char** argv) {
  const SoakOptions options = ParseSoakOptions(argc, argv);
  Session session(options.plugin, true);
  FfglHost& host = session.Host();
  ReadParameters(host, &session.Description());
  const std::vector<ScenePicture> pictures = LoadScenePictures(options.inputs);
  SoakMemory memory(session.Library());
  DriverBindings driverBindings;
  if (!driverBindings.Create()) throw HostError("cannot make the driver's rebinding draw");
  if (options.leakBytesPerFrame > 0 && !memory.CanLeak())
    throw HostError("--leak-bytes-per-frame needs the module's counting build (OstrelVisagridCounted)");

  const int sizes[2][2] = {{options.width, options.height},
                           {std::max(16, options.width * 3 / 4), std::max(16, options.height * 3 / 4)}};
  int sizeIndex = 0;
  ovgl::RenderTarget input;
  auto makeInput = [&] {
    if (!input.Create(sizes[sizeIndex][0], sizes[sizeIndex][1], ovgl::TargetFormat::RGBA8))
      throw HostError("cannot make the input texture");
  };
  makeInput();
  session.Instantiate(options.instances, sizes[0][0], sizes[0][1]);

  // The timings' room is taken and written now, so the host's own records
  // do not show as growth of the process's memory during the show.
  const size_t calls = static_cast<size_t>(options.frames) * static_cast<size_t>(options.instances);
  std::vector<double> callMs(calls), frameMs(calls), passMs(static_cast<size_t>(options.frames));
  size_t callCount = 0;
  SlowCall slowest, slowestFrame;
  // Prints a sample as it is taken, so a long run shows its curve as it goes.
  bool resizedInShow = false;
  ProgressLine progress(options.frames, options.json);
  auto sample = [&](int frame, bool live) {
    progress.Clear();
    driverBindings.Rebind();
    const MemorySample& now = memory.Take(frame, live, sizeIndex, resizedInShow);
    std::printf("frame %d (%s): resident %.1f MB, C heap %.1f MB", frame, live ? "live" : "released",
                Mb(now.resident), Mb(now.heap));
    if (memory.Counted())
      std::printf(", module heap %.1f KB in %llu blocks (glyph cache %.1f KB, font faces %.1f KB, detector scratch %.1f KB)",
                  now.module.liveBytes / 1024.0, static_cast<unsigned long long>(now.module.liveBlocks),
                  now.module.glyphCacheBytes / 1024.0, now.module.fontFaceBytes / 1024.0,
                  now.module.detectorScratchBytes / 1024.0);
    std::printf(", slowest call so far %.1f ms\n", slowest.callMs);
    std::fflush(stdout);
  };
  sample(0, true);
  const int64_t soakStart = platform::SteadyNanoseconds();

  for (int frame = 0; frame < options.frames; ++frame) {
    if (frame > 0 && frame % options.releaseEvery == 0) {
      session.Deinstantiate();
      sample(frame, false);
      resizedInShow = false;
      session.Instantiate(options.instances, sizes[sizeIndex][0], sizes[sizeIndex][1]);
    } else if (frame > 0 && frame % options.sampleEvery == 0) {
      sample(frame, true);
    }
    if (frame > 0 && frame % options.resizeEvery == 0) {
      sizeIndex ^= 1;
      // At a release the new instances have not drawn yet.
      if (frame % options.releaseEvery != 0) resizedInShow = true;
      makeInput();
      session.Resize(sizes[sizeIndex][0], sizes[sizeIndex][1]);
    }
    ComposeFrame(pictures, frame, options.sceneFrames, input);
    ffgl::TextureInfo info{static_cast<uint32_t>(input.Width()), static_cast<uint32_t>(input.Height()),
                           static_cast<uint32_t>(input.Width()), static_cast<uint32_t>(input.Height()),
                           input.ColorTexture()};
    ffgl::TextureInfo* inputs[1] = {&info};
    const double pass = PassThroughMs(input, session.Layers()[0]);
    passMs[static_cast<size_t>(frame)] = pass;
    const double time = frame / 60.0;

    for (size_t i = 0; i < session.Layers().size(); ++i) {
      HostLayer& layer = session.Layers()[i];
      const std::string context = "instance " + std::to_string(i) + ", frame " + std::to_string(frame);
      session.BindLayer(i);
      host.CallForSuccess(ffgl::SET_TIME, PointerArg(&time), layer.instance, context);
      for (const auto& assignment : FrameAssignments(session.Description(), frame, static_cast<int>(i), options.inputs,
                                                             options.sceneFrames))
        Send(host, layer.instance, ResolveParameterValue(session.Description(), assignment), context);

      ffgl::ProcessOpenGLRecord record{1, inputs, layer.target.Fbo()};
      glFinish();
      const int64_t start = platform::SteadyNanoseconds();
      ffgl::FFMixed result = host.Call(ffgl::PROCESS_OPENGL, PointerArg(&record), layer.instance, context);
      const int64_t returned = platform::SteadyNanoseconds();
      glFinish();
      const int64_t finished = platform::SteadyNanoseconds();
      if (result.UIntValue != ffgl::kSuccess) throw HostError("PROCESS_OPENGL (" + context + ") failed");
      SlowCall call{(returned - start) / 1e6, (finished - returned) / 1e6, pass, frame, static_cast<int>(i)};
      callMs[callCount] = call.callMs;
      frameMs[callCount] = call.callMs + call.gpuMs;
      ++callCount;
      if (call.callMs > slowest.callMs) slowest = call;
      if (call.callMs + call.gpuMs > slowestFrame.callMs + slowestFrame.gpuMs) slowestFrame = call;
    }
    if (options.leakBytesPerFrame > 0) memory.Leak(static_cast<uint64_t>(options.leakBytesPerFrame));
    progress.Update(frame + 1);
  }
  const double seconds = (platform::SteadyNanoseconds() - soakStart) / 1e9;
  session.Deinstantiate();
  sample(options.frames, false);

  // Warm-up for resident memory and for the module's heap during shows ends
  // at the first sample after the warm-up frames: by then every font has
  // been drawn (faces and glyphs fill caches of their own), both frame sizes
  // of the show have been rendered and the logo and driver caches are full.
  // The frames at the second size raise the heap's and the driver's
  // high-water marks once, over the whole span until the show returns to
  // its first size (under Wine 10 to 15 MB at 640 x 360, and at most about
  // 10 MB over a span after it), and hold instances of the other size; so
  // warm-up lasts until that return where the run has one. Between shows
  // the module's heap outside its caches holds no instance, and settles at
  // the first release after a turn through every font.
  const int fontCycle = kFramesPerFont * static_cast<int>(OptionCount(session.Description(), "Font"));
  const int firstResize = options.resizeEvery < options.frames ? options.resizeEvery : 0;
  const int sizeReturn = 2 * options.resizeEvery < options.frames ? 2 * options.resizeEvery : firstResize;
  const int warmup =
      options.warmup >= 0 ? options.warmup : std::max({options.frames / 4, fontCycle, sizeReturn});
  const int moduleWarmup = options.warmup >= 0 ? options.warmup : fontCycle;
  const GrowthVerdict verdict = memory.Judge(warmup, moduleWarmup, options.limits);

  const double medianPass = Percentile(passMs, 0.5);
  std::printf("soak: %d frames x %d instances (%zu render calls) in %.1f s\n", options.frames, options.instances,
              callMs.size(), seconds);
  std::printf("render call ms: median %.2f, 99%% %.2f, 99.9%% %.2f, worst %.2f (frame %d, instance %d; "
              "GPU work after it %.2f ms, pass-through that frame %.2f ms)\n",
              Percentile(callMs, 0.5), Percentile(callMs, 0.99), Percentile(callMs, 0.999), slowest.callMs,
              slowest.frame, slowest.instance, slowest.gpuMs, slowest.passMs);
  std::printf("whole frame ms (call + GPU finish): median %.2f, worst %.2f (frame %d, instance %d)\n",
              Percentile(frameMs, 0.5), slowestFrame.callMs + slowestFrame.gpuMs, slowestFrame.frame,
              slowestFrame.instance);
  std::printf("pass-through ms: median %.3f, worst %.3f\n", medianPass,
              passMs.empty() ? 0.0 : *std::max_element(passMs.begin(), passMs.end()));
  memory.Print(verdict, options.limits);

  if (options.json) {
    nlohmann::ordered_json report;
    report["frames"] = options.frames;
    report["instances"] = options.instances;
    report["seconds"] = seconds;
    report["call_ms"] = {{"median", Percentile(callMs, 0.5)}, {"p99", Percentile(callMs, 0.99)},
                         {"worst", slowest.callMs}, {"worst_frame", slowest.frame},
                         {"worst_gpu_ms", slowest.gpuMs}, {"worst_pass_ms", slowest.passMs}};
    report["pass_ms"] = {{"median", medianPass}};
    report["memory"] = memory.Json(verdict);
    report["log"] = HostLogMessages();
    std::printf("%s\n", report.dump(2).c_str());
  }
  if (verdict.residentTooMuch)
    std::fprintf(stderr, "visagrid: resident memory grew by %.1f MB after warm-up\n", verdict.residentMb);
  if (verdict.moduleTooMuch)
    std::fprintf(stderr, "visagrid: the module's heap outside its caches grew by %.1f KB between shows and %.1f KB "
                 "during them after warm-up\n", verdict.moduleReleasedKb, verdict.moduleLiveKb);
  return verdict.residentTooMuch || verdict.moduleTooMuch ? 1 : 0;
}

}  // namespace visagrid
