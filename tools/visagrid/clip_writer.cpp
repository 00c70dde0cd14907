/*
 * Turns premultiplied RGBA pictures into a video file through FFmpeg's encoder and muxer. The
 * constructor works in a fixed order (container, codec, encoder, stream, file, header), because
 * each step reads what the one before set up. Write converts a picture into one reused frame and
 * sends it to the encoder, Drain moves the packets that are ready into the file, and Finish
 * flushes the encoder and closes the file. Timestamps stay in the encoder's time base until Drain
 * rescales them to the stream's. FFmpeg failures that are checked become HostError with the file
 * or codec in the message.
 */
#include "tools/visagrid/clip_writer.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "tools/visagrid/ffgl_host.h"

namespace visagrid {
namespace {

// CRF 17 of libx264 is commonly taken as visually lossless.
constexpr int kVisuallyLosslessCrf = 17;

// True for a definite yes alone: FFmpeg answers 0 for a no and a negative value when the container
// cannot tell, and neither is good enough for a default codec.
bool Stores(const AVOutputFormat* container, AVCodecID codec) {
  return avformat_query_codec(container, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// An empty name walks down the defaults; a given name is tried as an encoder first, then as a
// codec. Never returns null: it throws when nothing matches.
const AVCodec* ChooseEncoder(const std::string& name, const AVOutputFormat* container) {
  if (name.empty()) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 && Stores(container, x264->id)) return x264;
    const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (ffv1 && Stores(container, ffv1->id)) return ffv1;
    // A container for one kind of video (.webm, .gif): its own.
    const AVCodec* own = avcodec_find_encoder(container->video_codec);
    // Wrapped frames are raw memory references that FFmpeg's null-style outputs name as their
    // codec, not an encoding a file could keep.
    if (own && own->id != AV_CODEC_ID_WRAPPED_AVFRAME) return own;
    throw HostError(std::string("no default codec for a .") + container->name +
                    " output in this FFmpeg build: pass --codec, or write .mkv");
  }
  if (const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str())) return encoder;
  // "h264" names a codec, not an encoder, so it is found here by its descriptor and gets FFmpeg's
  // preferred encoder for that id.
  if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.c_str()))
    if (const AVCodec* encoder = avcodec_find_encoder(descriptor->id)) return encoder;
  throw HostError("--codec " + name + ": this FFmpeg build has no encoder of that name");
}

// A codec with both a lossy and a lossless mode, such as H.264, counts as lossy; one without a
// descriptor counts as lossless.
bool IsLossy(const AVCodec* codec) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
  return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY);
}

// 4:2:0 for a lossy codec that has it (what players expect of H.264 in
// .mp4), else the encoder's format that loses least from RGB.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, int width, int height) {
  // A null list means that the encoder does not state its formats; avcodec_open2 then accepts or
  // refuses RGB24.
  if (!codec->pix_fmts) return AV_PIX_FMT_RGB24;
  // 4:2:0 halves the chroma in both directions, so a 101x50 picture skips it and takes the best
  // match from the encoder's list.
  const bool even = width % 2 == 0 && height % 2 == 0;
  if (even && IsLossy(codec))
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
      if (*f == AV_PIX_FMT_YUV420P) return *f;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr);
}

// Must run before avcodec_open2, which reads these settings. A negative quality means that none
// was asked for.
void SetQuality(AVCodecContext* encoder, int quality) {
  const bool hasCrf = encoder->priv_data && av_opt_find(encoder->priv_data, "crf", nullptr, 0, 0);
  if (quality < 0) {
    // Other encoders' CRF scales differ: they keep their own defaults.
    if (std::strcmp(encoder->codec->name, "libx264") == 0)
      av_opt_set_int(encoder->priv_data, "crf", kVisuallyLosslessCrf, 0);
    return;
  }
  if (!IsLossy(encoder->codec))
    throw HostError(std::string("--quality does not apply to ") + encoder->codec->name + ", which is lossless");
  if (hasCrf) {
    // No target bit rate, so that the CRF means constant quality (libvpx
    // would otherwise cap it at FFmpeg's default 200 kb/s).
    encoder->bit_rate = 0;
    // Setting the option fails when the value lies outside the range the encoder declares for it,
    // so no range table is needed here.
    if (av_opt_set_int(encoder->priv_data, "crf", quality, 0) < 0)
      throw HostError("--quality " + std::to_string(quality) + " is out of " + encoder->codec->name + "'s CRF range");
    return;
  }
  // Without a CRF the encoder runs at a fixed quantiser scale. global_quality counts in lambda
  // units, 118 to a step, so quality 5 becomes 590.
  encoder->flags |= AV_CODEC_FLAG_QSCALE;
  encoder->global_quality = FF_QP2LAMBDA * quality;
}

}  // namespace

// When this throws, the destructor does not run, so no trailer is attempted on a half-opened file;
// the members built so far are destroyed as usual.
ClipWriter::ClipWriter(const std::string& path, int width, int height, const ClipTiming& timing,
                       const ClipEncoding& encoding)
    : path_(path), frame_(av_frame_alloc()), packet_(av_packet_alloc()) {
  av_log_set_level(AV_LOG_FATAL);  // our errors say what failed and where
  if (!frame_ || !packet_) throw HostError("out of memory opening " + path);
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()) < 0 || !raw)
    throw HostError("cannot tell a video container from the name " + path + " (use .mp4, .mkv, .mov or .avi)");
  format_.reset(raw);
  const AVCodec* codec = ChooseEncoder(encoding.codec, format_->oformat);
  // Rejects a definite no. A negative answer (the container cannot tell) passes, and writing the
  // header decides.
  if (avformat_query_codec(format_->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
    throw HostError(std::string("a .") + format_->oformat->name + " file cannot hold " + codec->name +
                    " video: choose another --codec or container");
  if (codec->type != AVMEDIA_TYPE_VIDEO) throw HostError(std::string(codec->name) + " is not a video codec");

  encoder_.reset(avcodec_alloc_context3(codec));
  if (!encoder_) throw HostError("out of memory opening " + path);
  encoder_->width = width;
  encoder_->height = height;
  // The same time base as the input's, so Write can take its timestamps unchanged.
  encoder_->time_base = AVRational{timing.timeBase.num, timing.timeBase.den};
  encoder_->framerate = AVRational{timing.frameRate.num, timing.frameRate.den};
  encoder_->pix_fmt = ChoosePixelFormat(codec, width, height);
  // The reader and this writer both convert with swscale's default BT.601 matrix.
  if (!(av_pix_fmt_desc_get(encoder_->pix_fmt)->flags & AV_PIX_FMT_FLAG_RGB)) {
    // Tells players which matrix and range to undo; untagged, a large picture is often taken for
    // BT.709 and its colours shift.
    encoder_->colorspace = AVCOL_SPC_SMPTE170M;
    encoder_->color_range = AVCOL_RANGE_MPEG;
  }
  // Such containers, MP4 among them, keep the codec's headers once for the whole file. The flag
  // has to be set before the encoder opens to have an effect.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  SetQuality(encoder_.get(), encoding.quality);
  int result = avcodec_open2(encoder_.get(), codec, nullptr);
  if (result < 0)
    throw HostError(std::string("cannot open the ") + codec->name + " encoder for " + std::to_string(width) + "x" +
                    std::to_string(height) + ": " + AvErrorText(result));

  stream_ = avformat_new_stream(format_.get(), nullptr);
  if (!stream_) throw HostError("out of memory opening " + path);
  stream_->time_base = encoder_->time_base;
  stream_->avg_frame_rate = encoder_->framerate;
  stream_->r_frame_rate = encoder_->framerate;
  // Comes after avcodec_open2, since the parameters include the header bytes the encoder produces
  // on opening.
  result = avcodec_parameters_from_context(stream_->codecpar, encoder_.get());
  if (result >= 0 && !(format_->oformat->flags & AVFMT_NOFILE))
    result = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) throw HostError("cannot write " + path + ": " + AvErrorText(result));
  // MP4 and MOV get their index at the front when finished, so that a
  // browser plays them while they load.
  AVDictionary* muxerOptions = nullptr;
  if (format_->priv_data && av_opt_find(format_->priv_data, "movflags", nullptr, 0, 0))
    av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  // The muxer may replace the stream's time base here, which is why Drain rescales. Options it did
  // not take stay in the dictionary, so it is freed on success and failure alike.
  result = avformat_write_header(format_.get(), &muxerOptions);
  av_dict_free(&muxerOptions);
  if (result < 0) throw HostError("cannot start " + path + ": " + AvErrorText(result));

  // av_frame_get_buffer sizes its planes from these three fields, so they come first. Its result
  // is checked together with the converter's below.
  frame_->format = encoder_->pix_fmt;
  frame_->width = width;
  frame_->height = height;
  result = av_frame_get_buffer(frame_.get(), 0);
  // Area averaging: each chroma sample is the mean of its own pixels, so
  // colour does not bleed across an edge on the chroma grid.
  converter_.reset(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, encoder_->pix_fmt,
                                  SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (result < 0 || !converter_) throw HostError("cannot convert frames for " + path);
}

// Finishes a clip that nobody finished. A HostError stops here, because an exception leaving a
// destructor ends the program.
ClipWriter::~ClipWriter() {
  if (finished_) return;
  try {
    Finish();
  } catch (const HostError&) {
    // Already unwinding from the error that matters.
  }
}

// The frame and the converter were made for one size, so another size is refused before sws_scale
// could read or write out of bounds.
void ClipWriter::Write(const Picture& premultiplied, int64_t pts) {
  if (premultiplied.width != encoder_->width || premultiplied.height != encoder_->height)
    throw HostError("frame of " + std::to_string(premultiplied.width) + "x" + std::to_string(premultiplied.height) +
                    " for " + path_ + ", which is " + std::to_string(encoder_->width) + "x" +
                    std::to_string(encoder_->height) + ": a clip keeps one size");
  // The encoder may still hold the previous picture's buffer, for example to reorder frames. This
  // gives the frame a buffer of its own then, so the conversion does not overwrite a picture
  // waiting to be encoded.
  int result = av_frame_make_writable(frame_.get());
  if (result < 0) throw HostError("cannot encode into " + path_ + ": " + AvErrorText(result));
  const uint8_t* planes[4] = {premultiplied.rgba.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {premultiplied.width * 4, 0, 0, 0};
  sws_scale(converter_.get(), planes, strides, 0, premultiplied.height, frame_->data, frame_->linesize);
  // Encoders refuse a timestamp that does not increase.
  if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_) pts = lastPts_ + 1;
  // Keeps the corrected value, so repeats go on rising: 10, 10, 11 are sent as 10, 11, 12.
  lastPts_ = pts;
  frame_->pts = pts;
  result = avcodec_send_frame(encoder_.get(), frame_.get());
  if (result < 0) throw HostError("cannot encode into " + path_ + ": " + AvErrorText(result));
  Drain();
}

// One frame in may give no packet or several, so this loops until the encoder has none ready.
void ClipWriter::Drain() {
  for (;;) {
    int result = avcodec_receive_packet(encoder_.get(), packet_.get());
    // EAGAIN: the encoder wants another frame first. EOF: it has been flushed and is empty, the
    // normal end under Finish.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0) throw HostError("cannot encode into " + path_ + ": " + AvErrorText(result));
    // With an encoder base of 1/25 and a stream base of 1/12800, timestamp 3 becomes 1536.
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    // Takes over the packet's data and leaves the packet blank, so the loop can reuse it without
    // an unref.
    result = av_interleaved_write_frame(format_.get(), packet_.get());
    if (result < 0) throw HostError("cannot write " + path_ + ": " + AvErrorText(result));
  }
}

void ClipWriter::Finish() {
  if (finished_) return;
  // Set before the work, so that after a failure the destructor does not try again on the same
  // encoder and file.
  finished_ = true;
  // A null frame starts the flush; Drain then collects the delayed packets, which must be in the
  // file before the trailer.
  int result = avcodec_send_frame(encoder_.get(), nullptr);
  if (result < 0 && result != AVERROR_EOF) throw HostError("cannot finish " + path_ + ": " + AvErrorText(result));
  Drain();
  result = av_write_trailer(format_.get());
  if (result < 0) throw HostError("cannot finish " + path_ + ": " + AvErrorText(result));
  if (!(format_->oformat->flags & AVFMT_NOFILE)) {
    // Closing writes out what is still buffered, so a full disk may show up only here.
    result = avio_closep(&format_->pb);
    if (result < 0) throw HostError("cannot finish " + path_ + ": " + AvErrorText(result));
  }
}

}  // namespace visagrid
