/*
 * Decodes the video stream of a clip into RGBA pictures, one for each call of Next, with times
 * counted from the first frame. The constructor opens the file, picks the stream and its decoder
 * and settles the frame rate, which later serves for missing timestamps and length estimates. Next
 * alternates between taking frames from the decoder and feeding it packets, then converts the
 * frame. At the end of the file it drains the decoder and checks the length reached. Errors leave
 * as HostError, and the owning handles release what was opened.
 */
#include "tools/visagrid/clip_reader.h"

#include <algorithm>
#include <cstdio>

#include "tools/visagrid/ffgl_host.h"

namespace visagrid {
namespace {

double Seconds(int64_t ticks, AVRational timeBase) { return static_cast<double>(ticks) * av_q2d(timeBase); }

std::string Fixed(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

ClipReader::ClipReader(const std::string& path)
    : path_(path), packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
  av_log_set_level(AV_LOG_FATAL);  // our errors say what failed and where
  if (!packet_ || !frame_) throw HostError("out of memory opening clip " + path);
  AVFormatContext* raw = nullptr;
  // On failure this call frees the context itself, so the handle takes raw over only after
  // success.
  int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (result < 0) throw HostError("cannot read " + path + " as a video clip (not a video, or damaged or cut short): " +
                    AvErrorText(result));
  format_.reset(raw);
  result = avformat_find_stream_info(format_.get(), nullptr);
  if (result < 0) Fail("cannot read the streams of", result);

  const AVCodec* codec = nullptr;
  stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  // A cover picture in an audio file is a "video" stream of one frame.
  if (stream_ < 0 || (format_->streams[stream_]->disposition & AV_DISPOSITION_ATTACHED_PIC))
    throw HostError(path + " holds no video stream (" + format_->iformat->name + " file)");
  if (!codec) throw HostError(path + ": this FFmpeg build has no decoder for its video");
  const AVStream* stream = format_->streams[stream_];
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_) throw HostError("out of memory opening clip " + path);
  result = avcodec_parameters_to_context(decoder_.get(), stream->codecpar);
  if (result >= 0) result = avcodec_open2(decoder_.get(), codec, nullptr);
  if (result < 0) Fail(std::string("cannot open the ") + codec->name + " decoder for", result);

  // The average rate is preferred, then the stream's base rate, and 25 frames a second when
  // neither is usable, so later divisions by the rate are valid.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
  timing_.timeBase = {stream->time_base.num, stream->time_base.den};
  timing_.frameRate = {rate.num, rate.den};
}

bool ClipReader::Next(Picture* picture, FrameTime* time) {
  for (;;) {
    // Frames are taken before more input is read, because one packet can yield several and the
    // decoder may hold some back.
    if (ReceiveFrame()) break;
    if (draining_) {
      CheckLength();
      return false;
    }
    int result = av_read_frame(format_.get(), packet_.get());
    if (result == AVERROR_EOF) {
      draining_ = true;
      // A null packet tells the decoder that no more input comes, so the next rounds return the
      // frames it still holds.
      result = avcodec_send_packet(decoder_.get(), nullptr);
      if (result < 0 && result != AVERROR_EOF) Fail("cannot decode", result);
      continue;
    }
    if (result < 0) Fail("cannot read", result);
    if (packet_->stream_index == stream_) result = avcodec_send_packet(decoder_.get(), packet_.get());
    // Packets of other streams are dropped here. The release comes before the error check so that
    // it happens on each path.
    av_packet_unref(packet_.get());
    if (result < 0 && result != AVERROR(EAGAIN)) Fail("cannot decode", result);
  }

  const AVRational timeBase = format_->streams[stream_]->time_base;
  int64_t pts = frame_->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) {
    const AVRational rate{timing_.frameRate.num, timing_.frameRate.den};
    // A frame without a timestamp is placed one frame after the last. At 25 frames a second and a
    // time base of 1/90000 the step is 3600 ticks; at 1/10 it would round to 0, so at least 1
    // keeps time moving.
    pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), timeBase));
  }
  if (firstPts_ == AV_NOPTS_VALUE) firstPts_ = pts;
  lastPts_ = pts;
  time->pts = pts - firstPts_;
  time->seconds = Seconds(time->pts, timeBase);
  Convert(picture);
  av_frame_unref(frame_.get());
  ++framesRead_;
  return true;
}

int ClipReader::ExpectedFrames() const {
  const AVStream* stream = format_->streams[stream_];
  if (stream->nb_frames > 0) return static_cast<int>(stream->nb_frames);
  if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) return 0;
  const double rate = av_q2d(AVRational{timing_.frameRate.num, timing_.frameRate.den});
  return static_cast<int>(static_cast<double>(format_->duration) / AV_TIME_BASE * rate + 0.5);
}

// False means either that the decoder wants more input or that it is fully drained; Next tells the
// two apart by draining_. Other errors throw through Fail.
bool ClipReader::ReceiveFrame() {
  int result = avcodec_receive_frame(decoder_.get(), frame_.get());
  if (result == 0) return true;
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return false;
  Fail("cannot decode", result);
}

void ClipReader::Convert(Picture* picture) {
  const int width = frame_->width, height = frame_->height;
  // The call either reuses the old converter or frees it and makes a new one when size or format
  // changed, so ownership is released to it first; keeping it would free it twice.
  converter_.reset(sws_getCachedContext(converter_.release(), width, height,
                                        static_cast<AVPixelFormat>(frame_->format), width, height, AV_PIX_FMT_RGBA,
                                        SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!converter_) throw HostError("cannot convert the frames of " + path_ + " to RGBA");
  picture->width = width;
  picture->height = height;
  picture->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  uint8_t* planes[4] = {picture->rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {width * 4, 0, 0, 0};
  sws_scale(converter_.get(), frame_->data, frame_->linesize, 0, height, planes, strides);
}

// A clip cut short usually reads as a clean end of file: compare where the
// frames stopped with the length the file states. The container's length
// stands for the video's only when the video is its one stream, as audio may
// run longer.
void ClipReader::CheckLength() const {
  const AVStream* stream = format_->streams[stream_];
  double stated = -1.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    stated = Seconds(stream->duration, stream->time_base);
  else if (format_->nb_streams == 1 && format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
    stated = static_cast<double>(format_->duration) / AV_TIME_BASE;
  if (stated <= 0.0) return;
  const double frame = 1.0 / av_q2d(AVRational{timing_.frameRate.num, timing_.frameRate.den});
  const double reached =
      lastPts_ == AV_NOPTS_VALUE ? 0.0 : Seconds(lastPts_ - firstPts_, stream->time_base) + frame;
  // The margin is two frames but at least 0.25 s. For 10 s stated at 25 frames a second, a last
  // frame starting at 9.56 s reaches 9.60 s, and 9.85 is still short, so it throws.
  if (reached + std::max(0.25, 2.0 * frame) < stated)
    throw HostError(path_ + " is truncated: its video stops after " + std::to_string(framesRead_) + " frames at " +
                    Fixed(reached, "%.3f") + " s of the " + Fixed(stated, "%.3f") + " s it states");
}

void ClipReader::Fail(const std::string& what, int code) const {
  std::string where = framesRead_ > 0 ? " after " + std::to_string(framesRead_) + " frames" : "";
  throw HostError(what + " " + path_ + where + " (damaged or truncated?): " + AvErrorText(code));
}

}  // namespace visagrid
