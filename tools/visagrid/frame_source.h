// Where `visagrid render` gets its frames: a picture or a folder of pictures
// shown in a loop at a fixed rate, or (Linux) a video clip with its own
// timestamps. Every frame comes premultiplied, at the output size.
#pragma once
#include <memory>

#include "tools/visagrid/clip_timing.h"
#include "tools/visagrid/picture_io.h"
#include "tools/visagrid/render_options.h"

namespace visagrid {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next frame and its time; false when there are no more. Throws HostError.
  virtual bool Next(Picture* premultiplied, FrameTime* time) = 0;
  virtual ClipTiming Timing() const = 0;
  // How many frames Next will give (an estimate for a clip; 0 when unknown).
  virtual int ExpectedFrames() const = 0;
};

// Throws HostError when the input cannot be read.
std::unique_ptr<FrameSource> OpenFrameSource(const RenderOptions& options);

// Premultiplied and scaled to the --size, if one was given.
Picture PrepareFrame(Picture picture, const RenderOptions& options);

#if VISAGRID_CLIPS
std::unique_ptr<FrameSource> OpenClipSource(const RenderOptions& options);  // clip_source.cpp
#endif

}  // namespace visagrid
