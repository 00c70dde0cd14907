/*
 * Decodes pictures into textures, draws each frame of the show from them by framebuffer blits, and
 * times a plain copy of that frame as a yardstick. LoadScenePictures has to run first with a GL
 * context current, since ComposeFrame reads its targets; PassThroughMs then copies the composed
 * frame. Failures surface as HostError, so callers need no result checks.
 */
#include "tools/visagrid/show_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>

#include "gl/state.h"
#include "platform/platform.h"
#include "tools/visagrid/picture_io.h"

namespace visagrid {

long ParseInteger(const std::string& text, const std::string& option, long low, long high, const char* usage) {
  // strtol sets errno on overflow but never clears it, so an older error would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // An unmoved end means no digits, as in an empty text; a leftover character rejects "12x".
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high)
    throw HostError(option + " expects a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", got \"" + text + "\"\n" + usage);
  return value;
}

std::vector<ScenePicture> LoadScenePictures(const std::vector<std::string>& inputs) {
  std::vector<std::string> paths;
  for (const auto& input : inputs) {
    if (platform::StatPath(input).isDirectory) {
      for (auto& path : ListPictures(input)) paths.push_back(path);
    } else {
      paths.push_back(input);
    }
  }
  std::vector<ScenePicture> pictures;
  for (const auto& path : paths) {
    Picture picture;
    std::string error;
    if (!LoadPicture(path, &picture, &error)) throw HostError(error);
    Premultiply(&picture);
    ScenePicture scene;
    scene.width = picture.width;
    scene.height = picture.height;
    if (!scene.target.Create(picture.width, picture.height, ovgl::TargetFormat::RGBA8))
      throw HostError("cannot hold " + path + " in a texture");
    ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
    ovgl::ScopedPixelStore keepAlignment;
    // RGBA rows are multiples of four bytes, so this alignment adds no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, scene.target.ColorTexture());
    // Rows top first into GL's bottom-first rows: upload flipped row by row.
    for (int y = 0; y < picture.height; ++y)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, picture.height - 1 - y, picture.width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      &picture.rgba[static_cast<size_t>(y) * picture.width * 4]);
    pictures.push_back(std::move(scene));
  }
  // ComposeFrame takes the scene number modulo the list's size, so an empty list must not get
  // through.
  if (pictures.empty()) throw HostError("no input pictures");
  return pictures;
}

void ComposeFrame(const std::vector<ScenePicture>& pictures, int frame, int sceneFrames,
                  const ovgl::RenderTarget& input) {
  const int scene = frame / sceneFrames;
  const ScenePicture& picture = pictures[static_cast<size_t>(scene) % pictures.size()];
  // Needs sceneFrames of at least 2, or this divides by zero. With 150, frame 0 gives 0 and frame
  // 149 gives 1.
  const float progress = static_cast<float>(frame % sceneFrames) / static_cast<float>(sceneFrames - 1);
  const int w = input.Width(), h = input.Height();
  const float scale = (scene % 3 == 2 ? 0.7f : 1.0f) * static_cast<float>(h) / static_cast<float>(picture.height);
  // Rounding may reach 0 for a very flat picture; one pixel keeps the blit from being empty.
  const int drawnW = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
  const int drawnH = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
  const float travel = static_cast<float>(w + drawnW);
  const float along = (scene % 2 == 0) ? progress : 1.0f - progress;
  // With w 640 and drawnW 480, travel is 1120 and x runs from 640 to -480, both just out of view.
  const int x = static_cast<int>(std::lround(w - along * travel));
  const int y = (h - drawnH) / 2;

  ovgl::ScopedFramebufferBinding keep;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, input.Fbo());
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.target.Fbo());
  glBlitFramebuffer(0, 0, picture.width, picture.height, x, y, x + drawnW, y + drawnH, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
}

double PassThroughMs(const ovgl::RenderTarget& input, const HostLayer& layer) {
  // Waits for work already queued, such as composing the frame, so it isn't counted in the copy's
  // time.
  glFinish();
  const int64_t start = platform::SteadyNanoseconds();
  {
    ovgl::ScopedFramebufferBinding keep;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, input.Fbo());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layer.target.Fbo());
    glBlitFramebuffer(0, 0, input.Width(), input.Height(), 0, 0, layer.target.Width(), layer.target.Height(),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glFinish();
  return (platform::SteadyNanoseconds() - start) / 1e6;
}

// The record holds only a pointer to the text, so value must outlive the call. Numbers travel as
// the float's bit pattern in an integer field, not converted: 1.0 goes as 0x3F800000.
void Send(FfglHost& host, void* instance, const ParameterValue& value, const std::string& context) {
  ffgl::SetParameterRecord record{};
  record.ParameterNumber = value.index;
  record.NewParameterValue = value.isText ? PointerArg(value.text.c_str()) : UIntArg(ffgl::FloatBits(value.number));
  host.CallForSuccess(ffgl::SET_PARAMETER, PointerArg(&record), instance, context + ", parameter " + value.name);
}

// Sorts its own copy, so the caller's frame order survives. The index rounds down without
// interpolation: of four values, 0.5 gives index 1, the lower middle. fraction must lie from 0 to
// 1.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  size_t i = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[i];
}

}  // namespace visagrid
