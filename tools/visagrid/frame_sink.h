// Where `visagrid render` puts its output: nowhere, one PNG of the last
// frame, a folder of numbered PNGs, or (Linux) a video clip that keeps the
// input's timing. The output is read back from the GL framebuffer only when
// the sink needs it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "tools/visagrid/clip_timing.h"
#include "tools/visagrid/picture_io.h"
#include "tools/visagrid/render_options.h"

namespace visagrid {

using ReadBack = std::function<Picture()>;

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // After frame `index` (at `time`) is drawn. Throws HostError.
  virtual void Frame(int index, const FrameTime& time, const ReadBack& output) = 0;
  // After the last frame; `output` reads that frame back. Throws HostError.
  virtual void Finish(const ReadBack& output) = 0;
};

// Makes the output folder when one is asked for. A clip is opened at the
// first frame's size. Throws HostError.
std::unique_ptr<FrameSink> OpenFrameSink(const RenderOptions& options, const ClipTiming& timing, int width,
                                         int height);

#if VISAGRID_CLIPS
std::unique_ptr<FrameSink> OpenClipSink(const RenderOptions& options, const ClipTiming& timing, int width,
                                        int height);  // clip_sink.cpp
#endif

}  // namespace visagrid
