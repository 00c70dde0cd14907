// A video clip as the output of a render, each frame at its input's timestamp.
#include "tools/visagrid/clip_writer.h"
#include "tools/visagrid/frame_sink.h"

namespace visagrid {
namespace {

class ClipSink : public FrameSink {
 public:
  ClipSink(const RenderOptions& options, const ClipTiming& timing, int width, int height)
      : writer_(options.output, width, height, timing, ClipEncoding{options.codec, options.quality}) {}

  void Frame(int, const FrameTime& time, const ReadBack& output) override { writer_.Write(output(), time.pts); }
  void Finish(const ReadBack&) override { writer_.Finish(); }

 private:
  ClipWriter writer_;
};

}  // namespace

std::unique_ptr<FrameSink> OpenClipSink(const RenderOptions& options, const ClipTiming& timing, int width,
                                        int height) {
  return std::make_unique<ClipSink>(options, timing, width, height);
}

}  // namespace visagrid
