#include "tools/visagrid/render_command.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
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

struct InputList {
  std::vector<std::string> paths;
};

InputList ListInputs(const std::string& input) {
  InputList list;
  platform::FileStatus status = platform::StatPath(input);
  if (!status.exists) throw HostError("input " + input + " does not exist");
  if (status.isDirectory) {
    list.paths = ListPictures(input);
    if (list.paths.empty()) throw HostError("input folder " + input + " holds no PNG, JPEG or BMP pictures");
  } else {
    list.paths.push_back(input);
  }
  return list;
}

bool IsFolderOutput(const std::string& output) {
  if (output.empty()) return false;
  char last = output.back();
  return last == '/' || last == '\\' || platform::StatPath(output).isDirectory;
}

std::string FramePath(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", frame);
  std::string base = folder;
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  return platform::JoinPath(base, name);
}

// The picture of a frame, premultiplied and at the output size.
Picture PrepareInput(const std::string& path, const RenderOptions& options) {
  Picture picture;
  std::string error;
  if (!LoadPicture(path, &picture, &error)) throw HostError(error);
  Premultiply(&picture);
  if (options.width > 0) picture = Scaled(picture, options.width, options.height);
  return picture;
}

void SendParameter(FfglHost& host, void* instance, const ParameterValue& value, const std::string& context) {
  ffgl::SetParameterRecord record{};
  record.ParameterNumber = value.index;
  record.NewParameterValue = value.isText ? PointerArg(value.text.c_str()) : UIntArg(ffgl::FloatBits(value.number));
  host.CallForSuccess(ffgl::SET_PARAMETER, PointerArg(&record), instance, context + ", parameter " + value.name);
}

void WriteOutput(const std::string& path, GLuint framebuffer, int width, int height) {
  std::string error;
  if (!WritePremultipliedPng(path, ReadFramebuffer(framebuffer, width, height), &error)) throw HostError(error);
}

}  // namespace

int RunRenderCommand(int argc, char** argv) {
  const RenderOptions options = ParseRenderOptions(argc, argv);
  // The plug-in reads the switch once, when it first needs it: set it before loading.
  if (options.sync) platform::SetEnv("FX_FACE_SYNC", "1");
  const InputList inputs = ListInputs(options.input);
  const bool folderOutput = IsFolderOutput(options.output);
  if (folderOutput && !platform::MakeFolder(options.output))
    throw HostError("cannot make output folder " + options.output);

  Session session(options.plugin, options.checkState, options.oddHost);
  FfglHost& host = session.Host();
  ReadParameters(host, &session.Description());
  const bool sendsTime =
      host.Call(ffgl::GET_PLUGIN_CAPS, UIntArg(ffgl::CAP_SET_TIME), nullptr).UIntValue == ffgl::kTrue;

  Picture picture = PrepareInput(inputs.paths[0], options);
  size_t pictureIndex = 0;
  session.Instantiate(options.instances, picture.width, picture.height);
  ReadDisplayNames(host, session.Layers()[0].instance, &session.Description());
  std::vector<ParameterValue> values;
  for (const auto& assignment : options.assignments)
    values.push_back(ResolveParameterValue(session.Description(), assignment));
  InputTexture input;

  nlohmann::ordered_json report;
  report["plugin"] = options.plugin;
  report["frames"] = nlohmann::ordered_json::array();
  double totalMs = 0.0;
  int width = picture.width, height = picture.height;

  ProgressLine progress(options.frames, options.json);
  for (int frame = 0; frame < options.frames; ++frame) {
    size_t wanted = static_cast<size_t>(frame) % inputs.paths.size();
    if (wanted != pictureIndex) {
      picture = PrepareInput(inputs.paths[wanted], options);
      pictureIndex = wanted;
    }
    if (picture.width != width || picture.height != height) {
      width = picture.width;
      height = picture.height;
      session.Resize(width, height);
    }
    if (!input.Upload(picture, options.powerOfTwo))
      throw HostError("cannot upload a " + std::to_string(width) + "x" + std::to_string(height) + " input texture");

    const double time = frame / options.fps;
    const double bars = time * kBpm / 60.0 / kBeatsPerBar;
    ffgl::BeatInfo beat{kBpm, static_cast<float>(bars - std::floor(bars))};
    nlohmann::ordered_json frameReport;
    frameReport["frame"] = frame;
    frameReport["time"] = time;
    frameReport["instances"] = nlohmann::ordered_json::array();

    for (size_t i = 0; i < session.Layers().size(); ++i) {
      HostLayer& layer = session.Layers()[i];
      const std::string context = "instance " + std::to_string(i) + ", frame " + std::to_string(frame);
      session.BindLayer(i);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      if (sendsTime) host.CallForSuccess(ffgl::SET_TIME, PointerArg(&time), layer.instance, context);
      host.CallForSuccess(ffgl::SET_BEATINFO, PointerArg(&beat), layer.instance, context);
      for (const auto& value : values) SendParameter(host, layer.instance, value, context);

      ffgl::TextureInfo* inputTextures[1] = {input.Info()};
      ffgl::ProcessOpenGLRecord record{1, inputTextures, layer.target.Fbo()};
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
    if (folderOutput) {
      std::string path = FramePath(options.output, frame);
      WriteOutput(path, session.Layers()[0].target.Fbo(), width, height);
    }
    report["frames"].push_back(std::move(frameReport));
    progress.Update(frame + 1);
  }
  progress.Clear();

  if (!options.output.empty() && !folderOutput)
    WriteOutput(options.output, session.Layers()[0].target.Fbo(), width, height);
  session.Deinstantiate();

  if (options.json) {
    report["size"] = {width, height};
    report["instances"] = options.instances;
    report["mean_ms"] = totalMs / (static_cast<double>(options.frames) * options.instances);
    report["output"] = options.output;
    report["log"] = HostLogMessages();
    std::printf("%s\n", report.dump(2).c_str());
  }
  return 0;
}

}  // namespace visagrid
