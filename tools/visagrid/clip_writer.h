// Writes frames into a clip file through FFmpeg: the container from the
// file's name, the codec by name (default H.264 through libx264 at a
// visually lossless CRF, or lossless FFV1 where this FFmpeg has no libx264
// or the container cannot hold it, else the container's own codec),
// and timestamps in the input's time base, so a variable-rate clip keeps its
// timing. The file is finished (encoder flushed, trailer written) by Finish
// or, when an error unwinds past it, by the destructor, so the frames written
// so far stay playable.
#pragma once
#include <string>

#include "tools/visagrid/av_handles.h"
#include "tools/visagrid/clip_timing.h"
#include "tools/visagrid/picture_io.h"

namespace visagrid {

struct ClipEncoding {
  std::string codec;  // an encoder ("libx264", "ffv1") or codec ("h264") name; "" for the default
  int quality = -1;   // CRF where the encoder has one, else a quantiser scale; -1 for the default
};

class ClipWriter {
 public:
  // Throws HostError when the container, codec or size cannot be used.
  ClipWriter(const std::string& path, int width, int height, const ClipTiming& timing, const ClipEncoding& encoding);
  ~ClipWriter();
  ClipWriter(const ClipWriter&) = delete;
  ClipWriter& operator=(const ClipWriter&) = delete;

  // One frame, premultiplied RGBA top row first (shown over black), at a
  // timestamp in the timing's time base. Throws HostError.
  void Write(const Picture& premultiplied, int64_t pts);
  // Flushes the encoder and writes the trailer; throws HostError.
  void Finish();

  const char* CodecName() const { return encoder_->codec->name; }

 private:
  std::string path_;
  AvOutput format_;
  AvCodec encoder_;
  AvFrame frame_;
  AvPacket packet_;
  Sws converter_;
  AVStream* stream_ = nullptr;
  int64_t lastPts_ = AV_NOPTS_VALUE;
  bool finished_ = false;

  void Drain();
};

}  // namespace visagrid
