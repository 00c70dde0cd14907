/*
 * Runs a plug-in over the frames of an input and hands the first layer's picture to a sink. The
 * first frame is read before the session exists, because its size decides the layers' size. Each
 * pass then uploads one picture, calls every instance with the time, beat and parameters, and lets
 * the sink read the result through a callback. Errors leave as exceptions, and the destructors of
 * the sink and the session do the cleaning up.
 */
#include "tools/visagrid/render_command.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "tools/visagrid/frame_sink.h"
#include "tools/visagrid/frame_source.h"
#include "tools/visagrid/host_log.h"
#include "tools/visagrid/host_textures.h"
#include "tools/visagrid/parameter_values.h"
#include "tools/visagrid/progress_line.h"
#include "tools/visagrid/render_options.h"
#include "tools/visagrid/session.h"

namespace visagrid {
namespace {

constexpr float kBpm = 120.0f;
constexpr double kBeatsPerBar = 4.0;

// A number travels as the bit pattern of its float, a text as a pointer into value.text, so value
// must stay alive and unchanged until the call returns.
void SendParameter(FfglHost& host, void* instance, const ParameterValue& value, const std::string& context) {
  ffgl::SetParameterRecord record{};
  record.ParameterNumber = value.index;
  record.NewParameterValue = value.isText ? PointerArg(value.text.c_str()) : UIntArg(ffgl::FloatBits(value.number));
  host.CallForSuccess(ffgl::SET_PARAMETER, PointerArg(&record), instance, context + ", parameter " + value.name);
}

}  // namespace

int RunRenderCommand(int argc, char** argv) {
  const RenderOptions options = ParseRenderOptions(argc, argv);
  // The plug-in reads the switch once, when it first needs it: set it before loading.
  if (options.sync) platform::SetEnv("FX_FACE_SYNC", "1");
  std::unique_ptr<FrameSource> source = OpenFrameSource(options);
  Picture picture;
  FrameTime time;
  if (!source->Next(&picture, &time)) throw HostError("input " + options.input + " holds no frames");

  Session session(options.plugin, options.checkState, options.oddHost);
  FfglHost& host = session.Host();
  ReadParameters(host, &session.Description());
  // Asked once, without an instance; a plug-in that does not answer kTrue never gets SET_TIME from
  // the loop.
  const bool sendsTime =
      host.Call(ffgl::GET_PLUGIN_CAPS, UIntArg(ffgl::CAP_SET_TIME), nullptr).UIntValue == ffgl::kTrue;

  session.Instantiate(options.instances, picture.width, picture.height);
  // Needs a live instance, hence after Instantiate, and comes before the assignments are resolved
  // against the same description.
  ReadDisplayNames(host, session.Layers()[0].instance, &session.Description());
  std::vector<ParameterValue> values;
  for (const auto& assignment : options.assignments)
    values.push_back(ResolveParameterValue(session.Description(), assignment));
  int width = picture.width, height = picture.height;
  // Declared after the session so that, when an error unwinds, a clip is
  // finished (and playable) before the plug-in goes.
  std::unique_ptr<FrameSink> sink = OpenFrameSink(options, source->Timing(), width, height);
  // Captures width and height by reference, so after a change of picture size the sink reads the
  // framebuffer at its new size.
  const ReadBack output = [&]() { return ReadFramebuffer(session.Layers()[0].target.Fbo(), width, height); };
  InputTexture input;

  nlohmann::ordered_json report;
  report["plugin"] = options.plugin;
  report["frames"] = nlohmann::ordered_json::array();
  double totalMs = 0.0;

  ProgressLine progress(source->ExpectedFrames(), options.json);
  int frames = 0;
  // The first picture is already loaded, so the body runs before the next one is asked for; frames
  // is therefore at least 1 afterwards.
  do {
    const int frame = frames;
    if (picture.width != width || picture.height != height) {
      width = picture.width;
      height = picture.height;
      session.Resize(width, height);
    }
    if (!input.Upload(picture, options.powerOfTwo))
      throw HostError("cannot upload a " + std::to_string(width) + "x" + std::to_string(height) + " input texture");

    const double seconds = time.seconds;
    // At 120 beats a minute and four beats a bar, a bar lasts 2 s. At 3 s bars is 1.5, and the
    // fraction sent as the bar phase is 0.5.
    const double bars = seconds * kBpm / 60.0 / kBeatsPerBar;
    ffgl::BeatInfo beat{kBpm, static_cast<float>(bars - std::floor(bars))};
    nlohmann::ordered_json frameReport;
    frameReport["frame"] = frame;
    frameReport["time"] = seconds;
    frameReport["instances"] = nlohmann::ordered_json::array();

    for (size_t i = 0; i < session.Layers().size(); ++i) {
      HostLayer& layer = session.Layers()[i];
      const std::string context = "instance " + std::to_string(i) + ", frame " + std::to_string(frame);
      session.BindLayer(i);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      if (sendsTime) host.CallForSuccess(ffgl::SET_TIME, PointerArg(&seconds), layer.instance, context);
      host.CallForSuccess(ffgl::SET_BEATINFO, PointerArg(&beat), layer.instance, context);
      for (const auto& value : values) SendParameter(host, layer.instance, value, context);

      ffgl::TextureInfo* inputTextures[1] = {input.Info()};
      ffgl::ProcessOpenGLRecord record{1, inputTextures, layer.target.Fbo()};
      // Waits for the upload, the clear and anything the parameter calls started, so that their
      // GPU work is not counted. The second glFinish makes the figure include the GPU work of the
      // plug-in call itself.
      glFinish();
      const int64_t start = platform::SteadyNanoseconds();
      ffgl::FFMixed result = host.Call(ffgl::PROCESS_OPENGL, PointerArg(&record), layer.instance, context);
      glFinish();
      const double ms = (platform::SteadyNanoseconds() - start) / 1e6;
      if (result.UIntValue != ffgl::kSuccess) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", result.UIntValue);
        throw HostError("PROCESS_OPENGL (" + context + ") failed: result " + hex);
      }
      totalMs += ms;
      frameReport["instances"].push_back({{"ms", ms}, {"result", result.UIntValue}});
    }
    sink->Frame(frame, time, output);
    report["frames"].push_back(std::move(frameReport));
    progress.Update(++frames);
  } while (source->Next(&picture, &time));
  progress.Clear();

  sink->Finish(output);
  session.Deinstantiate();

  if (options.json) {
    // The size of the last picture, which differs from the first one's if the input changed size
    // on the way.
    report["size"] = {width, height};
    report["instances"] = options.instances;
    // The mean is per plug-in call, not per frame: 10 frames with 2 instances divide the total by
    // 20.
    report["mean_ms"] = totalMs / (static_cast<double>(frames) * options.instances);
    report["output"] = options.output;
    report["log"] = HostLogMessages();
    std::printf("%s\n", report.dump(2).c_str());
  }
  return 0;
}

}  // namespace visagrid
