/*
 * Turns the input path of a render into a stream of prepared frames. The path is checked once: a
 * folder becomes a looping list of pictures and a single file a list of one, except that a clip
 * build hands a file without a picture extension to the clip reader. The looping source loads and
 * prepares a picture only when the wanted one changes, then gives out copies with a time worked
 * out from the frame number.
 */
#include "tools/visagrid/frame_source.h"

#include <cctype>
#include <cmath>

#include "platform/platform.h"
#include "tools/visagrid/ffgl_host.h"

namespace visagrid {
namespace {

#if VISAGRID_CLIPS
bool IsPictureName(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp";
}
#endif

// Whole rates exactly, others to a thousandth of a frame per second.
Ratio RateOf(double fps) {
  if (std::floor(fps) == fps) return {static_cast<int>(fps), 1};
  // 29.97 gives 29970/1000.
  return {static_cast<int>(std::lround(fps * 1000.0)), 1000};
}

// Pictures shown in turn, looping, one a frame at --fps, for --frames frames.
class PictureSource : public FrameSource {
 public:
  PictureSource(std::vector<std::string> paths, const RenderOptions& options)
      : paths_(std::move(paths)), options_(options) {
    const Ratio rate = RateOf(options.fps);
    timing_.frameRate = rate;
    // The inverse of the frame rate, so one tick is one frame and Next can use the frame number
    // itself as pts.
    timing_.timeBase = {rate.den, rate.num};
  }

  bool Next(Picture* premultiplied, FrameTime* time) override {
    if (frame_ >= options_.frames) return false;
    // Three pictures come out as 0, 1, 2, 0 and so on. The list must not be empty, which
    // OpenFrameSource sees to.
    const size_t wanted = static_cast<size_t>(frame_) % paths_.size();
    if (wanted != loaded_) {
      Picture picture;
      std::string error;
      if (!LoadPicture(paths_[wanted], &picture, &error)) {
#if !VISAGRID_CLIPS
        error += " (video clips are read by the Linux build of visagrid only: give a folder of frames)";
#endif
        throw HostError(error);
      }
      current_ = PrepareFrame(std::move(picture), options_);
      loaded_ = wanted;
    }
    *premultiplied = current_;
    time->pts = frame_;
    time->seconds = frame_ / options_.fps;
    ++frame_;
    return true;
  }
  ClipTiming Timing() const override { return timing_; }
  int ExpectedFrames() const override { return options_.frames; }

 private:
  std::vector<std::string> paths_;
  // Held by reference, so the options must outlive the source.
  const RenderOptions& options_;
  ClipTiming timing_;
  Picture current_;
  // The largest size_t matches no picture, so the first Next loads one.
  size_t loaded_ = static_cast<size_t>(-1);
  int frame_ = 0;
};

}  // namespace

Picture PrepareFrame(Picture picture, const RenderOptions& options) {
  // Done before scaling, so any mixing of neighbouring pixels works on colour already weighted by
  // its alpha.
  Premultiply(&picture);
  if (options.width > 0) picture = Scaled(picture, options.width, options.height);
  return picture;
}

std::unique_ptr<FrameSource> OpenFrameSource(const RenderOptions& options) {
  const platform::FileStatus status = platform::StatPath(options.input);
  if (!status.exists) throw HostError("input " + options.input + " does not exist");
  if (status.isDirectory) {
    std::vector<std::string> paths = ListPictures(options.input);
    if (paths.empty()) throw HostError("input folder " + options.input + " holds no PNG, JPEG or BMP pictures");
    return std::make_unique<PictureSource>(std::move(paths), options);
  }
#if VISAGRID_CLIPS
  if (!IsPictureName(options.input)) return OpenClipSource(options);
#endif
  return std::make_unique<PictureSource>(std::vector<std::string>{options.input}, options);
}

}  // namespace visagrid
