// Reads the video of a clip file frame by frame as straight RGBA through
// FFmpeg (audio and other streams are skipped). Timestamps are the clip's
// own, shifted so that the first frame is at 0. A file that is not a video,
// or that is damaged or cut short, throws HostError naming the file and
// how far it was read.
#pragma once
#include <string>

#include "tools/visagrid/av_handles.h"
#include "tools/visagrid/clip_timing.h"
#include "tools/visagrid/picture_io.h"

namespace visagrid {

class ClipReader {
 public:
  explicit ClipReader(const std::string& path);  // throws HostError

  int Width() const { return decoder_->width; }
  int Height() const { return decoder_->height; }
  ClipTiming Timing() const { return timing_; }
  // The number of frames the file states or its length implies; 0 when unknown.
  int ExpectedFrames() const;

  // The next frame; false at the end of a whole clip. Throws HostError on a
  // read or decode error, or when the clip ends before its stated length.
  bool Next(Picture* picture, FrameTime* time);

 private:
  std::string path_;
  AvInput format_;
  AvCodec decoder_;
  AvPacket packet_;
  AvFrame frame_;
  Sws converter_;
  int stream_ = -1;
  ClipTiming timing_;
  int64_t firstPts_ = AV_NOPTS_VALUE;
  int64_t lastPts_ = AV_NOPTS_VALUE;
  int framesRead_ = 0;
  bool draining_ = false;

  bool ReceiveFrame();  // false when the decoder wants more input
  void Convert(Picture* picture);
  void CheckLength() const;
  [[noreturn]] void Fail(const std::string& what, int code) const;
};

}  // namespace visagrid
