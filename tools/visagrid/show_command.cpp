/*
 * Puts one plug-in instance through a busy show and measures how evenly it keeps up. While frames
 * are drawn as fast as they come, the logo file is saved again and the font switched by the clock,
 * and the names change with each frame. Every frame leaves a ShowFrame with its timings and its
 * distance from the last save and font change. After the loop the frames past the warm-up are
 * turned into medians, percentiles and a list of the slowest calls, each explained by what had
 * just changed.
 */
#include "tools/visagrid/show_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/platform.h"
#include "tools/visagrid/parameter_values.h"
#include "tools/visagrid/progress_line.h"
#include "tools/visagrid/session.h"
#include "tools/visagrid/show_frames.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#endif

namespace visagrid {
namespace {

const char* kUsage =
    "usage: visagrid show PLUGIN --input PATH... --logo FILE [--frames N] [--size WxH] [--warmup N]\n"
    "                     [--logo-size WxH] [--fonts N] [--perf-fifo FOLDER]";

struct ShowOptions {
  std::string plugin;
  std::vector<std::string> inputs;
  std::string logo;
  std::string perfFifoFolder;
  int frames = 600;
  int width = 640, height = 360;
  int warmup = 30;
  // Four bytes a pixel make the default logo 48 MiB once decoded, whatever the size of its PNG.
  int logoWidth = 4096, logoHeight = 3072;
  int fonts = 0;  // 0: every Font option
};

// Splits at the first x or X, so "640x360" gives 640 and 360. Both sides must lie from 16 to 8192,
// and the option's name is passed in because --size and --logo-size share this code.
void ParseSize(const std::string& text, const std::string& option, int* width, int* height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw HostError(option + " expects WxH, got \"" + text + "\"");
  *width = static_cast<int>(ParseInteger(text.substr(0, x), option, 16, 8192, kUsage));
  *height = static_cast<int>(ParseInteger(text.substr(x + 1), option, 16, 8192, kUsage));
}

ShowOptions ParseShowOptions(int argc, char** argv) {
  ShowOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the following argument and moves i past it, so the loop does not see the value as an
    // option.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw HostError(arg + " needs a value\n" + kUsage);
      return argv[++i];
    };
    if (arg == "--input") {
      options.inputs.push_back(next());
    } else if (arg == "--logo") {
      options.logo = next();
    } else if (arg == "--frames") {
      options.frames = static_cast<int>(ParseInteger(next(), arg, 1, 10000000, kUsage));
    } else if (arg == "--size") {
      ParseSize(next(), arg, &options.width, &options.height);
    } else if (arg == "--logo-size") {
      ParseSize(next(), arg, &options.logoWidth, &options.logoHeight);
    } else if (arg == "--warmup") {
      options.warmup = static_cast<int>(ParseInteger(next(), arg, 0, 10000000, kUsage));
    } else if (arg == "--fonts") {
      options.fonts = static_cast<int>(ParseInteger(next(), arg, 1, 100000, kUsage));
    } else if (arg == "--perf-fifo") {
      options.perfFifoFolder = next();
    } else if (options.plugin.empty() && !arg.empty() && arg[0] != '-') {
      options.plugin = arg;
    } else {
      throw HostError("unexpected argument " + arg + "\n" + kUsage);
    }
  }
  if (options.plugin.empty() || options.inputs.empty() || options.logo.empty()) throw HostError(kUsage);
  // At least one frame has to remain, because the report indexes shown from warmup on. The default
  // warm-up of 30 counts too, so --frames 20 alone is rejected.
  if (options.warmup >= options.frames) throw HostError("--warmup must leave frames to measure\n" + std::string(kUsage));
  return options;
}

// A large logo that compresses badly, as a photo would: a gradient with noise.
std::vector<char> LogoPng(int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  std::mt19937 random(1);
  // i / 4 is the pixel, and its remainder by width the column. The cast keeps the low 8 bits, so
  // the gradient repeats every 256 columns, and the noise alters only the low 4: in column 300 the
  // values lie from 32 to 47. The fixed seed gives the same logo on every run.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i / 4 % width) ^ (random() & 15));
  std::vector<char> png;
  // The encoder passes its output to the callback, which appends it, so the result is right
  // whether it arrives in one piece or several.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<char>*>(context);
        out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + size);
      },
      &png, width, height, 4, rgba.data(), width * 4);
  if (png.empty()) throw HostError("cannot encode the logo");
  return png;
}

// Saves the logo again as an editor would: rewritten in place.
void SaveLogo(const std::string& path, const std::vector<char>& png) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!out) throw HostError("cannot write the logo " + path);
}

// FX_PERF with perf.log a FIFO nobody reads, in a private Documents folder
// (set before the module first asks for its folders).
void MakePerfFifo(const std::string& folder) {
#if defined(_WIN32)
  (void)folder;
  throw HostError("--perf-fifo needs POSIX FIFOs");
#else
  platform::MakeFolder(folder);
  platform::SetEnv("XDG_DOCUMENTS_DIR", folder.c_str());
  platform::SetEnv("FX_PERF", "1");
  // Asked only after XDG_DOCUMENTS_DIR is set, so that the answer can take the private folder into
  // account.
  const std::vector<std::string> folders = platform::PerUserFolders();
  if (folders.empty()) throw HostError("no per-user folder under " + folder);
  platform::MakeFolder(folders.front());
  const std::string fifo = folders.front() + "perf.log";
  // mkfifo fails when the path already exists, as it would after an earlier run; a missing file is
  // no error here.
  std::remove(fifo.c_str());
  if (::mkfifo(fifo.c_str(), 0600) != 0) throw HostError("cannot make the FIFO " + fifo);
  std::printf("perf.log: a FIFO nobody reads at %s\n", fifo.c_str());
#endif
}

// Looks a parameter up by its exact name and throws when there is none, so the index it returns
// can be used without a further check.
size_t ParameterIndex(const PluginDescription& description, const char* name) {
  for (size_t i = 0; i < description.parameters.size(); ++i)
    if (description.parameters[i].name == name) return i;
  throw HostError(std::string("the plug-in has no ") + name + " parameter");
}

// Twelve names, each with the frame number: every frame a new text for every label.
std::string FrameNames(int frame) {
  static const char* kNames[] = {"Ada", "Bo", "Cy", "Dana", "Eli", "Fay", "Gus", "H\xC3\xA9l\xC3\xA8ne", "Ida", "Jo",
                                 "Kit", "Lu"};
  std::string names;
  // Frame 5 gives "Ada 5, Bo 6" and so on up to "Lu 16"; in frame 6 every number is one higher, so
  // no label keeps its text.
  for (int i = 0; i < 12; ++i) names += (i ? ", " : "") + std::string(kNames[i]) + " " + std::to_string(frame + i);
  return names;
}

// CPU time of the calling thread, which tells the render thread's own work
// from time it waited or was not scheduled (Windows counts in 15.6 ms ticks).
double ThreadCpuMs() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
  // A FILETIME is a 64-bit count of 100 ns units in two halves, so 10000 units make a millisecond:
  // 156250 become 15.625 ms.
  auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;
#else
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // 2 s and 500000000 ns become 2000 + 500 = 2500 ms.
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
#endif
}

struct ShowFrame {
  double callMs = 0.0, frameMs = 0.0;  // the call alone; with its GPU work finished
  double callCpuMs = 0.0;              // the host thread's CPU time in the call
  int font = 0;
  int sinceSave = -1, sinceFont = 0;  // frames since the logo was saved and the font changed
};

}  // namespace

int RunShowCommand(int argc, char** argv) {
  const ShowOptions options = ParseShowOptions(argc, argv);
  if (!options.perfFifoFolder.empty()) MakePerfFifo(options.perfFifoFolder);
  Session session(options.plugin, false);
  FfglHost& host = session.Host();
  ReadParameters(host, &session.Description());
  const PluginDescription& description = session.Description();
  const size_t fontCount = description.parameters[ParameterIndex(description, "Font")].elements.size();
  // A request beyond the list is cut to its length: --fonts 500 with 40 elements uses 40.
  const int fonts = options.fonts > 0 ? std::min(options.fonts, static_cast<int>(fontCount))
                                      : static_cast<int>(fontCount);
  const std::vector<ScenePicture> pictures = LoadScenePictures(options.inputs);
  const std::vector<char> png = LogoPng(options.logoWidth, options.logoHeight);
  // The file has to be there before the Logo parameter below names it to the plug-in.
  SaveLogo(options.logo, png);
  std::printf("show: %d frames at %dx%d, logo %dx%d (%.1f MB PNG) saved every 2.5 s, %d fonts one a second, "
              "new names every frame\n",
              options.frames, options.width, options.height, options.logoWidth, options.logoHeight,
              static_cast<double>(png.size()) / (1024.0 * 1024.0), fonts);

  ovgl::RenderTarget input;
  if (!input.Create(options.width, options.height, ovgl::TargetFormat::RGBA8))
    throw HostError("cannot make the input texture");
  session.Instantiate(1, options.width, options.height);
  HostLayer& layer = session.Layers()[0];
  const std::string context = "instance 0";
  // Labels that name the faces.
  Send(host, layer.instance, ResolveParameterValue(description, "Label_Mode=1"), context);
  Send(host, layer.instance, ResolveParameterValue(description, "Logo=" + options.logo), context);

  // Both pairs of sizes are equal because the picture fills the whole texture. The loop draws into
  // this same texture every frame, so info and inputs are built once and must outlive the loop.
  ffgl::TextureInfo info{static_cast<uint32_t>(input.Width()), static_cast<uint32_t>(input.Height()),
                         static_cast<uint32_t>(input.Width()), static_cast<uint32_t>(input.Height()),
                         input.ColorTexture()};
  ffgl::TextureInfo* inputs[1] = {&info};
  std::vector<ShowFrame> shown;
  std::vector<double> passMs;
  // Reserved up front so that the vectors do not reallocate in the middle of the measured run.
  shown.reserve(static_cast<size_t>(options.frames));
  passMs.reserve(static_cast<size_t>(options.frames));
  ProgressLine progress(options.frames, false);
  // Taken after loading and set-up, so the schedule of saves and fonts starts with the first
  // frame.
  const int64_t start = platform::SteadyNanoseconds();
  double nextSave = 2.5;
  int font = -1, saves = 0, lastSave = -1, lastFont = 0;
  for (int frame = 0; frame < options.frames; ++frame) {
    // Real time, not frame count, drives the show: a slower machine sees the same changes a
    // minute, spread over fewer frames.
    const double seconds = (platform::SteadyNanoseconds() - start) / 1e9;
    ShowFrame f;
    if (seconds >= nextSave) {
      SaveLogo(options.logo, png);
      // A distinct modification time per save, whatever the clock's grain.
      std::filesystem::last_write_time(std::filesystem::u8path(options.logo),
                                       std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++saves));
      // Advances by one step, not to the present, so saves missed during a long frame are made up
      // one per frame. If a frame ends at 6 s with nextSave at 2.5, this save moves it to 5.0 and
      // the next frame saves again.
      nextSave += 2.5;
      lastSave = frame;
    }
    // Whole seconds modulo the count: 7.4 s with 5 fonts selects 2. As font starts at -1, the
    // first frame always sends one, and with a single font it is the only one sent.
    const int wantedFont = static_cast<int>(seconds) % fonts;
    if (wantedFont != font) {
      font = wantedFont;
      Send(host, layer.instance, ResolveParameterValue(description, "Font=" + std::to_string(font)), context);
      lastFont = frame;
    }
    f.font = font;
    // Stays -1 until the first save in the loop; the save made before the loop does not count. A
    // frame that saves has 0.
    f.sinceSave = lastSave < 0 ? -1 : frame - lastSave;
    f.sinceFont = frame - lastFont;
    Send(host, layer.instance, ResolveParameterValue(description, "Names=" + FrameNames(frame)), context);
    ComposeFrame(pictures, frame, 300, input);
    passMs.push_back(PassThroughMs(input, layer));
    const double time = seconds;
    // Comes after composing and the pass-through measurement, so that the plug-in starts with the
    // layer's framebuffer and viewport whatever those two left bound.
    session.BindLayer(0);
    host.CallForSuccess(ffgl::SET_TIME, PointerArg(&time), layer.instance, context);

    ffgl::ProcessOpenGLRecord record{1, inputs, layer.target.Fbo()};
    // Finishes the GPU work of composing and the pass-through first, which would otherwise be
    // charged to this frame.
    glFinish();
    const double cpuBefore = ThreadCpuMs();
    const int64_t called = platform::SteadyNanoseconds();
    const ffgl::FFMixed result = host.Call(ffgl::PROCESS_OPENGL, PointerArg(&record), layer.instance, context);
    // Read before the glFinish below, so it covers only the time until the call returned. frameMs
    // runs from the same start until the GPU is done and is therefore never smaller.
    f.callMs = (platform::SteadyNanoseconds() - called) / 1e6;
    f.callCpuMs = ThreadCpuMs() - cpuBefore;
    glFinish();
    f.frameMs = (platform::SteadyNanoseconds() - called) / 1e6;
    if (result.UIntValue != ffgl::kSuccess) throw HostError("PROCESS_OPENGL failed at frame " + std::to_string(frame));
    shown.push_back(f);
    progress.Update(frame + 1);
  }
  progress.Clear();
  session.Deinstantiate();

  std::vector<double> callMs, frameMs;
  // Starts at the first measured frame, which exists because warmup is below frames. The strict
  // comparisons keep the earliest frame when two are equally slow.
  size_t worstCall = static_cast<size_t>(options.warmup), worstFrame = worstCall;
  for (size_t i = static_cast<size_t>(options.warmup); i < shown.size(); ++i) {
    callMs.push_back(shown[i].callMs);
    frameMs.push_back(shown[i].frameMs);
    if (shown[i].callMs > shown[worstCall].callMs) worstCall = i;
    if (shown[i].frameMs > shown[worstFrame].frameMs) worstFrame = i;
  }
  const double medianCall = Percentile(callMs, 0.5), medianFrame = Percentile(frameMs, 0.5);
  // Puts a frame's circumstances into words, such as "frame 412, font 3 for 12 frames, logo saved
  // 5 frames before", so a slow one can be matched with a change. It takes an index into shown,
  // not into callMs, which lacks the warm-up.
  auto what = [&](size_t i) {
    const ShowFrame& f = shown[i];
    return "frame " + std::to_string(i) + ", font " + std::to_string(f.font) + " for " +
           std::to_string(f.sinceFont) + " frames, logo saved " +
           (f.sinceSave < 0 ? std::string("not yet") : std::to_string(f.sinceSave) + " frames before");
  };
  // With a median of 8 ms, this counts the frames that took more than 16 ms.
  const auto over = std::count_if(frameMs.begin(), frameMs.end(), [&](double ms) { return ms > 2.0 * medianFrame; });
  std::printf("render call ms over %zu frames after %d of warm-up: median %.2f, 99%% %.2f, worst %.2f (%s)\n",
              callMs.size(), options.warmup, medianCall, Percentile(callMs, 0.99), shown[worstCall].callMs,
              what(worstCall).c_str());
  std::printf("whole frame ms (call + GPU finish): median %.2f, 99%% %.2f, worst %.2f (%s)\n", medianFrame,
              Percentile(frameMs, 0.99), shown[worstFrame].frameMs, what(worstFrame).c_str());
  // Both quotients divide by the median whole frame, including the one for the call: a worst call
  // of 12 ms over a median frame of 8 ms prints 1.50.
  std::printf("worst / median frame: call %.2f, whole frame %.2f; frames over 2 x median %ld\n",
              shown[worstCall].callMs / medianFrame, shown[worstFrame].frameMs / medianFrame,
              static_cast<long>(over));
  // Holds indices into shown rather than copies, which keeps the frame numbers for what() and
  // leaves the warm-up out.
  std::vector<size_t> order;
  for (size_t i = static_cast<size_t>(options.warmup); i < shown.size(); ++i) order.push_back(i);
  // A short run may have fewer than five measured frames, and partial_sort must not be given a
  // middle beyond the end.
  const size_t listed = std::min<size_t>(5, order.size());
  // The render thread's own stalls: the slowest calls, not the slowest
  // frames, whose GPU part is llvmpipe's rasterising.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(listed), order.end(),
                    [&](size_t a, size_t b) { return shown[a].callMs > shown[b].callMs; });
  for (size_t k = 0; k < listed; ++k)
    std::printf("  slow call %.2f ms (%.2f ms of it on the CPU; whole frame %.2f): %s\n", shown[order[k]].callMs,
                shown[order[k]].callCpuMs, shown[order[k]].frameMs, what(order[k]).c_str());
  // Unlike the figures above, this median includes the warm-up frames.
  std::printf("pass-through ms: median %.3f\n", Percentile(passMs, 0.5));
  return 0;
}

}  // namespace visagrid
