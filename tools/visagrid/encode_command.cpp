/*
 * Encodes a folder of pictures into a clip: options are parsed, the pictures counted, and each
 * frame from the source goes straight to a ClipWriter. The first frame is read before the writer
 * exists, because it sets the clip's size.
 */
#include "tools/visagrid/encode_command.h"

#include <cstdio>
#include <string>

#include "tools/visagrid/clip_writer.h"
#include "tools/visagrid/ffgl_host.h"
#include "tools/visagrid/frame_source.h"
#include "tools/visagrid/progress_line.h"
#include "tools/visagrid/render_options.h"

namespace visagrid {
namespace {

const char* kUsage =
    "usage: visagrid encode --input FOLDER --output CLIP [--fps F] [--size WxH] [--codec NAME] [--quality Q]";

// Looks for --help before parsing, so it gives the usage text even beside options that would be
// refused.
RenderOptions ParseEncodeOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help") throw HostError(kUsage);
  RenderOptions options = ParseRenderOptions(argc, argv, false);
  if (options.output.empty()) throw HostError(kUsage);
  return options;
}

}  // namespace

int RunEncodeCommand(int argc, char** argv) {
  RenderOptions options = ParseEncodeOptions(argc, argv);
  // The picture count replaces any frame count from the options, and also serves as the progress
  // line's total.
  options.frames = static_cast<int>(ListPictures(options.input).size());
  if (options.frames == 0) throw HostError("input folder " + options.input + " holds no PNG, JPEG or BMP pictures");
  std::unique_ptr<FrameSource> source = OpenFrameSource(options);
  Picture picture;
  FrameTime time;
  if (!source->Next(&picture, &time)) throw HostError("input " + options.input + " holds no frames");
  ClipWriter writer(options.output, picture.width, picture.height, source->Timing(),
                    ClipEncoding{options.codec, options.quality});
  ProgressLine progress(options.frames, false);
  int frames = 0;
  // Tests at the end because the first picture is already in hand.
  do {
    writer.Write(picture, time.pts);
    progress.Update(++frames);
  } while (source->Next(&picture, &time));
  progress.Clear();
  // Called here rather than left to the destructor, which would swallow a failure and let the
  // success message print.
  writer.Finish();
  std::printf("wrote %s: %d frames of %dx%d, %s\n", options.output.c_str(), frames, picture.width, picture.height,
              writer.CodecName());
  return 0;
}

}  // namespace visagrid
