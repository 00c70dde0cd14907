/*
 * Chooses where rendered frames go from the shape of the output name, and holds the sinks for no
 * output, a single PNG and a folder of PNGs. Each sink receives a ReadBack and calls it only when
 * it needs the pixels, so frames nobody stores are not fetched. OpenFrameSink tests the names in
 * order, and what is neither empty, a folder nor a PNG is left to the clip sink.
 */
#include "tools/visagrid/frame_sink.h"

#include <cctype>
#include <cstdio>

#include "platform/platform.h"
#include "tools/visagrid/ffgl_host.h"

namespace visagrid {
namespace {

// Needs a non-empty name, as back() on an empty string is undefined; OpenFrameSink handles the
// empty one first.
bool IsFolderName(const std::string& output) {
  const char last = output.back();
  return last == '/' || last == '\\' || platform::StatPath(output).isDirectory;
}

bool IsPngName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // The cast to unsigned char matters: tolower is undefined for the negative values that non-ASCII
  // bytes can have as plain char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

void WritePng(const std::string& path, const Picture& premultiplied) {
  std::string error;
  if (!WritePremultipliedPng(path, premultiplied, &error)) throw HostError(error);
}

class NoSink : public FrameSink {
 public:
  void Frame(int, const FrameTime&, const ReadBack&) override {}
  void Finish(const ReadBack&) override {}
};

// Ignores the single frames and reads back once, in Finish, so the file holds the output as it
// stands then.
class PngSink : public FrameSink {
 public:
  explicit PngSink(std::string path) : path_(std::move(path)) {}
  void Frame(int, const FrameTime&, const ReadBack&) override {}
  void Finish(const ReadBack& output) override { WritePng(path_, output()); }

 private:
  std::string path_;
};

class FolderSink : public FrameSink {
 public:
  // Strips trailing separators before names are joined on, but keeps one character, so the root
  // "/" stays usable.
  explicit FolderSink(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && (folder_.back() == '/' || folder_.back() == '\\')) folder_.pop_back();
  }
  void Frame(int index, const FrameTime&, const ReadBack& output) override {
    char name[32];
    // Index 7 gives frame_00007.png; the padding keeps name order equal to frame order up to
    // 99999.
    std::snprintf(name, sizeof name, "frame_%05d.png", index);
    WritePng(platform::JoinPath(folder_, name), output());
  }
  void Finish(const ReadBack&) override {}

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<FrameSink> OpenFrameSink(const RenderOptions& options, const ClipTiming& timing, int width,
                                         int height) {
  if (options.output.empty()) return std::make_unique<NoSink>();
  // Comes before the PNG test, so an existing folder called "shots.png" is still treated as a
  // folder.
  if (IsFolderName(options.output)) {
    if (!platform::MakeFolder(options.output)) throw HostError("cannot make output folder " + options.output);
    return std::make_unique<FolderSink>(options.output);
  }
  if (IsPngName(options.output)) return std::make_unique<PngSink>(options.output);
#if VISAGRID_CLIPS
  return OpenClipSink(options, timing, width, height);
#else
  (void)timing;
  (void)width;
  (void)height;
  throw HostError("--output " + options.output +
                  ": video clips are written by the Linux build of visagrid only; give a .png, or a folder "
                  "(ending in /) for one PNG a frame");
#endif
}

}  // namespace visagrid
