// A video clip as the frames of a render: its own timestamps, all of its
// frames unless --frames asks for fewer.
#include "tools/visagrid/clip_reader.h"
#include "tools/visagrid/frame_source.h"

namespace visagrid {
namespace {

class ClipSource : public FrameSource {
 public:
  explicit ClipSource(const RenderOptions& options) : reader_(options.input), options_(options) {}

  bool Next(Picture* premultiplied, FrameTime* time) override {
    if (options_.framesGiven && read_ >= options_.frames) return false;
    Picture picture;
    if (!reader_.Next(&picture, time)) return false;
    *premultiplied = PrepareFrame(std::move(picture), options_);
    ++read_;
    return true;
  }
  ClipTiming Timing() const override { return reader_.Timing(); }
  int ExpectedFrames() const override {
    const int stated = reader_.ExpectedFrames();
    return options_.framesGiven && (stated == 0 || options_.frames < stated) ? options_.frames : stated;
  }

 private:
  ClipReader reader_;
  const RenderOptions& options_;
  int read_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenClipSource(const RenderOptions& options) {
  return std::make_unique<ClipSource>(options);
}

}  // namespace visagrid
