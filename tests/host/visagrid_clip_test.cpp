// visagrid on video clips (Linux): clips of a moving square made here with
// known timestamps go through the fixture and the real plug-in, and the
// program's report, the output's timing (read straight from its packets) and
// its decoded pixels are checked; damaged and non-video inputs must fail
// clearly and leave what was written playable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/visagrid/av_handles.h"
#include "tools/visagrid/clip_reader.h"
#include "tools/visagrid/clip_writer.h"
#include "tools/visagrid/ffgl_host.h"
#include "tools/visagrid/picture_io.h"
#include "visagrid_run.h"

namespace {

using visagrid::ClipEncoding;
using visagrid::ClipReader;
using visagrid::ClipTiming;
using visagrid::ClipWriter;
using visagrid::FrameTime;
using visagrid::Picture;

// Working directory of this suite. SetUpTestSuite empties it, and the tests then share it, so each
// test gives its clips and outputs names of their own.
const std::string kWork = std::string(OV_BINARY_DIR) + "/tests/host/clip_work";
constexpr int kWidth = 64, kHeight = 48;

using Result = testsupport::VisagridResult;
using testsupport::Slurp;

// Runs visagrid with the arguments (already quoted where needed).
Result Visagrid(const std::string& args) { return testsupport::RunVisagrid(VISAGRID_EXE, args, kWork); }

// Frame k: a 16x16 yellow square on dark blue, moved 4 pixels right and 2
// down a frame (on the 2-pixel grid of 4:2:0 chroma).
Picture Square(int k) {
  // Frames are told apart by where the square stands: left repeats after 12 frames and top after
  // 16, so the pair repeats only after 48. The longest clip here has 20 frames, so a dropped,
  // doubled or swapped frame fails the comparison with Square(k).
  Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.rgba.resize(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The modulo keeps the whole square inside the picture: left is at most 44, so the square
      // ends by column 60 of 64, and top is at most 30, so it ends by row 46 of 48. Frame 12 wraps
      // to left 0 while top goes on to 24.
      const int left = (4 * k) % (kWidth - 16), top = (2 * k) % (kHeight - 16);
      const bool inside = x >= left && x < left + 16 && y >= top && y < top + 16;
      uint8_t* p = &picture.rgba[(y * kWidth + x) * 4];
      p[0] = inside ? 230 : 20;
      p[1] = inside ? 200 : 40;
      p[2] = inside ? 30 : 90;
      p[3] = 255;
    }
  return picture;
}

// A lossless clip of Square(0..n-1) at the timestamps (in milliseconds).
void MakeClip(const std::string& path, const std::vector<int64_t>& millis, visagrid::Ratio rate) {
  // The time base of 1/1000 second lets the millisecond values go to Write as they are. The rate
  // is stated separately, so uneven timestamps can be combined with any nominal rate.
  ClipWriter writer(path, kWidth, kHeight, ClipTiming{{1, 1000}, rate}, ClipEncoding{"ffv1", -1});
  for (size_t k = 0; k < millis.size(); ++k) writer.Write(Square(static_cast<int>(k)), millis[k]);
  writer.Finish();
}

// Timestamps of a constant-rate clip. The division is in whole numbers: at 25 fps it is exact (0,
// 40, 80, ...), while 30 fps would round down to 0, 33, 66.
std::vector<int64_t> Regular(int frames, int fps) {
  std::vector<int64_t> millis;
  for (int k = 0; k < frames; ++k) millis.push_back(k * 1000 / fps);
  return millis;
}

// The presentation times of a file's video packets in seconds, sorted, read
// with libavformat alone (not through the reader under test).
std::vector<double> PacketTimes(const std::string& path) {
  AVFormatContext* raw = nullptr;
  // A file that cannot be opened or has no video gives an empty list, which then fails the size
  // check in ExpectTimes instead of ending the program.
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return {};
  // The context is handed to its owner only once opening has succeeded; from here on the early
  // returns need no cleanup of their own.
  visagrid::AvInput format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return {};
  const AVRational timeBase = format->streams[stream]->time_base;
  visagrid::AvPacket packet(av_packet_alloc());
  std::vector<double> times;
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    // A pts counts units of the stream's own time base, which the container chooses, so it is
    // turned into seconds before files of different formats are compared.
    if (packet->stream_index == stream) times.push_back(static_cast<double>(packet->pts) * av_q2d(timeBase));
    // av_read_frame hands over a new reference each time, so packets of other streams must be
    // released too, or their data would pile up.
    av_packet_unref(packet.get());
  }
  // Packets come in decoding order. A codec with B-frames stores some frames after later ones, so
  // their presentation times need sorting first.
  std::sort(times.begin(), times.end());
  for (double& t : times) t -= times.front();
  return times;
}

struct Decoded {
  std::vector<Picture> frames;
  visagrid::Ratio rate;
};

// Reads a whole clip into memory through the program's own ClipReader. It serves for pixels and
// the stated rate; timestamps are checked separately through PacketTimes.
Decoded Decode(const std::string& path) {
  Decoded decoded;
  ClipReader reader(path);
  decoded.rate = reader.Timing().frameRate;
  Picture picture;
  FrameTime time;
  while (reader.Next(&picture, &time)) decoded.frames.push_back(picture);
  return decoded;
}

int MaxDifference(const Picture& a, const Picture& b) {
  // 999 lies above the 255 that two channels can differ by, so pictures of unequal size fail every
  // threshold used here, and the loop below never indexes past the smaller one.
  if (a.width != b.width || a.height != b.height) return 999;
  int largest = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return largest;
}

// Largest channel difference from Square(k) away from the square's edges:
// a lossy codec rings there, and 4:2:0 chroma is interpolated across them.
int FlatDifference(const Picture& picture, int k) {
  const Picture expected = Square(k);
  if (picture.width != kWidth || picture.height != kHeight) return 999;
  const int left = (4 * k) % (kWidth - 16), top = (2 * k) % (kHeight - 16);
  int largest = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Leaves out bands three pixels wide around each edge, running across the whole picture. For
      // frame 3 the square starts at (12, 6), so columns 11 to 13 and 27 to 29 and rows 5 to 7 and
      // 21 to 23 are skipped.
      if (std::abs(x - left) < 2 || std::abs(x - left - 16) < 2 || std::abs(y - top) < 2 || std::abs(y - top - 16) < 2)
        continue;
      // Only red, green and blue are compared here; MaxDifference includes alpha as well.
      for (int ch = 0; ch < 3; ++ch) {
        const size_t i = (y * kWidth + x) * 4 + ch;
        largest = std::max(largest, std::abs(int(picture.rgba[i]) - int(expected.rgba[i])));
      }
    }
  return largest;
}

// Exact for a lossless codec, close away from the edges for a lossy one.
void ExpectSquares(const std::vector<Picture>& frames, bool lossless, const std::string& what) {
  // Frame k must show Square(k), so a clip that stops early still passes for the frames it has. An
  // empty list passes too, which is why the number of frames is for the caller to check.
  for (size_t k = 0; k < frames.size(); ++k) {
    const int index = static_cast<int>(k);
    if (lossless)
      EXPECT_EQ(MaxDifference(frames[k], Square(index)), 0) << what << ", frame " << k;
    else
      EXPECT_LE(FlatDifference(frames[k], index), 6) << what << ", frame " << k;
  }
}

std::vector<double> ReportedTimes(const std::string& json) {
  // parse throws on anything beside the JSON document, so this also requires that the program
  // keeps its messages out of standard output when --json is given.
  const nlohmann::json report = nlohmann::json::parse(json);
  std::vector<double> times;
  for (const auto& frame : report["frames"]) times.push_back(frame["time"].get<double>());
  return times;
}

void ExpectTimes(const std::vector<double>& actual, const std::vector<int64_t>& millis, const std::string& what) {
  // A fatal assertion in a helper leaves only the helper: it keeps the loop below within both
  // lists, but the calling test carries on.
  ASSERT_EQ(actual.size(), millis.size()) << what;
  for (size_t k = 0; k < millis.size(); ++k)
    EXPECT_NEAR(actual[k], millis[k] / 1000.0, 1e-6) << what << ", frame " << k;
}

class VisagridClip : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each, so files from an earlier test
  // are still there in later ones. The quotes keep a build path with spaces in one piece.
  static void SetUpTestSuite() { std::system(("rm -rf '" + kWork + "' && mkdir -p '" + kWork + "'").c_str()); }
};

TEST_F(VisagridClip, TheClipsTimestampsDriveTheHostAndCarryIntoTheOutput) {
  struct Case {
    const char* name;
    std::vector<int64_t> millis;
    visagrid::Ratio rate;
    std::string output;  // its extension picks the container
    std::string codec;   // "" for the default, H.264
  };
  // Gaps run from 10 to 160 ms, so output written at a constant rate could not match. Eight frames
  // over 500 ms give the 16 fps stated with them in the cases.
  const std::vector<int64_t> uneven = {0, 40, 100, 120, 200, 330, 340, 500};
  const Case cases[] = {
      {"25 fps", Regular(12, 25), {25, 1}, "steady.mp4", ""},
      {"25 fps lossless", Regular(12, 25), {25, 1}, "steady.mkv", "ffv1"},
      {"variable rate", uneven, {16, 1}, "variable.mkv", "ffv1"},
      {"variable rate in H.264", uneven, {16, 1}, "variable.mp4", "libx264"},
  };
  for (const Case& c : cases) {
    // The input is a Matroska file whatever the output is, for example in-steady.mp4.mkv for
    // steady.mp4, and each case gets its own.
    const std::string input = kWork + "/in-" + c.output + ".mkv", output = kWork + "/" + c.output;
    MakeClip(input, c.millis, c.rate);
    const std::string codec = c.codec.empty() ? "" : " --codec " + c.codec;
    Result result = Visagrid(std::string("render '") + FIXTURE_PLUGIN + "' --input '" + input + "' --output '" +
                             output + "'" + codec + " --json");
    ASSERT_EQ(result.code, 0) << c.name << "\n" << result.err;
    ExpectTimes(ReportedTimes(result.out), c.millis, std::string(c.name) + ": SET_TIME");
    ExpectTimes(PacketTimes(output), c.millis, std::string(c.name) + ": output timestamps");

    // The input is decoded as well, so the output's rate is held against what the same reader says
    // of the source, not against the number in the table.
    const Decoded decoded = Decode(output), source = Decode(input);
    ASSERT_EQ(decoded.frames.size(), c.millis.size()) << c.name;
    // A variable-rate clip keeps its timestamps (above); the average rate an
    // MP4 states is worked out from them, so it agrees only roughly.
    const double rate = double(decoded.rate.num) / decoded.rate.den, wanted = double(source.rate.num) / source.rate.den;
    if (c.millis == uneven)
      EXPECT_NEAR(rate, wanted, wanted * 0.02) << c.name;
    else
      EXPECT_EQ(rate, wanted) << c.name;
    // An empty codec means the default H.264, so only the cases that name ffv1 are held to exact
    // pixels.
    ExpectSquares(decoded.frames, c.codec == "ffv1", c.name);
  }
}

// With detections within the frame, the real plug-in draws a clip exactly as
// the same frames given as pictures at the clip's rate. The clip is made from
// the pictures by `visagrid encode`.
TEST_F(VisagridClip, TheRealPlugInDrawsAClipAsTheSameFramesGivenAsPictures) {
  // The two-digit names written below sort in frame order, which is the order a folder input is
  // played in.
  const std::string clip = kWork + "/real.mkv", pictures = kWork + "/real-pictures", frames = kWork + "/real-frames/";
  const int count = 8;
  std::system(("mkdir -p '" + pictures + "'").c_str());
  for (int k = 0; k < count; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/%02d.png", k);
    std::string error;
    ASSERT_TRUE(visagrid::WritePremultipliedPng(pictures + name, Square(k), &error)) << error;
  }
  Result encoded = Visagrid("encode --input '" + pictures + "' --fps 25 --codec ffv1 --output '" + clip + "'");
  ASSERT_EQ(encoded.code, 0) << encoded.err;
  // The encoded clip is checked before it is used, so a later difference between the two renders
  // cannot come from a clip that already strayed from its pictures.
  ExpectTimes(PacketTimes(clip), Regular(count, 25), "encoded clip");
  ExpectSquares(Decode(clip).frames, true, "encoded clip");
  // Both runs share these options, so they differ only in where frames come from and where they
  // go.
  const std::string common = std::string("render '") + OSTREL_PLUGIN + "' --sync --set Style=Surveillance --json ";
  Result fromClip = Visagrid(common + "--input '" + clip + "' --output '" + kWork + "/real-out.mkv' --codec ffv1");
  ASSERT_EQ(fromClip.code, 0) << fromClip.err;
  // A folder carries no frame rate and starts over after its last picture, so --fps and --frames
  // supply what the clip run takes from its file.
  Result fromPictures = Visagrid(common + "--input '" + pictures + "' --fps 25 --frames " + std::to_string(count) +
                                 " --output '" + frames + "'");
  ASSERT_EQ(fromPictures.code, 0) << fromPictures.err;
  ExpectTimes(ReportedTimes(fromClip.out), Regular(count, 25), "SET_TIME");

  const Decoded decoded = Decode(kWork + "/real-out.mkv");
  ASSERT_EQ(decoded.frames.size(), static_cast<size_t>(count));
  EXPECT_EQ(decoded.rate.num, 25);
  int changed = 0;
  for (int k = 0; k < count; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", k);
    Picture expected;
    std::string error;
    ASSERT_TRUE(visagrid::LoadPicture(frames + name, &expected, &error)) << error;
    // Equality can be exact because one output is PNG and the other ffv1, both lossless.
    EXPECT_EQ(MaxDifference(decoded.frames[k], expected), 0) << "frame " << k;
    // Counts frames the plug-in visibly altered. Without it, two runs that both passed the input
    // through untouched would agree and the test would prove nothing.
    changed += MaxDifference(expected, Square(k)) > 8 ? 1 : 0;
  }
  EXPECT_GT(changed, 0) << "the look left every frame as it was";
}

TEST_F(VisagridClip, ACutClipFailsNamingItAndLeavesAPlayablePartialOutput) {
  const std::string whole = kWork + "/whole.mkv", cut = kWork + "/cut.mkv";
  const int count = 20;
  MakeClip(whole, Regular(count, 25), {25, 1});
  const std::string bytes = Slurp(whole);
  // The temporary stream is closed at the end of this statement, so the half file is complete on
  // disk before the program opens it.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  for (const char* output : {"partial.mp4", "partial.mkv"}) {
    const std::string path = kWork + "/" + output;
    Result result = Visagrid(std::string("render '") + FIXTURE_PLUGIN + "' --input '" + cut + "' --output '" + path + "'");
    // The run has to report failure even though it leaves a file behind; the checks below then
    // look at that file.
    EXPECT_EQ(result.code, 1) << output;
    EXPECT_NE(result.err.find("visagrid: " + cut + " is truncated: its video stops after "), std::string::npos)
        << output << "\n" << result.err;
    const Decoded decoded = Decode(path);
    // The exact count depends on where the cut falls among the packets, so it is only bounded:
    // more than 2 frames, fewer than the 20 of the whole clip.
    EXPECT_GT(decoded.frames.size(), 2u) << output;
    EXPECT_LT(decoded.frames.size(), static_cast<size_t>(count)) << output;
    // No --codec is given, so both containers hold the default lossy H.264 and the looser
    // comparison applies.
    ExpectSquares(decoded.frames, false, output);
  }
}

TEST_F(VisagridClip, InputsThatAreNoVideoFailClearly) {
  const std::string noHeader = kWork + "/no-header.mp4";
  MakeClip(kWork + "/source.mkv", Regular(4, 25), {25, 1});
  const std::string bytes = Slurp(kWork + "/source.mkv");
  std::ofstream(noHeader, std::ios::binary) << bytes.substr(bytes.size() / 2);  // the start cut off
  struct Case {
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {std::string(OV_SOURCE_DIR) + "/README.md", "as a video clip (not a video, or damaged or cut short)"},
      {noHeader, "as a video clip (not a video, or damaged or cut short)"},
      {kWork + "/empty.mkv", "as a video clip (not a video, or damaged or cut short)"},
  };
  // Closing the stream leaves a file of zero bytes. It has to exist before the loop, since a
  // missing input gets a different message.
  std::ofstream(kWork + "/empty.mkv").close();
  for (const Case& c : cases) {
    Result result = Visagrid(std::string("render '") + FIXTURE_PLUGIN + "' --input '" + c.input + "' --output '" +
                             kWork + "/never.mp4'");
    EXPECT_EQ(result.code, 1) << c.input;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.input << "\n" << result.err;
  }
}

TEST_F(VisagridClip, QualitySetsTheCrfOfTheDefaultCodecWhoseDefaultIs17) {
  const std::string input = kWork + "/quality.mkv";
  MakeClip(input, Regular(12, 25), {25, 1});
  // Renders the same input at one quality and returns the output's size in bytes; an empty string
  // leaves --quality out. A failed run is reported with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  auto size = [&](const std::string& quality) {
    const std::string output = kWork + "/quality" + quality + ".mp4";
    Result result = Visagrid(std::string("render '") + FIXTURE_PLUGIN + "' --input '" + input + "' --output '" +
                             output + "'" + (quality.empty() ? "" : " --quality " + quality));
    EXPECT_EQ(result.code, 0) << quality << "\n" << result.err;
    return Slurp(output).size();
  };
  // A lower CRF means finer quantisation and thus a larger file, so the sizes must fall from 5
  // through the default to 45.
  const size_t fine = size("5"), standard = size(""), coarse = size("45");
  EXPECT_GT(fine, standard);
  EXPECT_GT(standard, coarse);
  // The default is recognised by its size: the same frames encoded with an explicit 17 must come
  // to the same number of bytes.
  EXPECT_EQ(standard, size("17")) << "the default is the visually lossless CRF 17";
}

TEST_F(VisagridClip, OutputChoicesTheContainerCannotTakeAreRefused) {
  const std::string input = kWork + "/choices.mkv";
  MakeClip(input, Regular(2, 25), {25, 1});
  struct Case {
    std::string args;
    const char* message;
  };
  // The input is a valid clip in every case, so a refusal can only come from the output options.
  // Each message has to name the option, codec or file name at fault.
  const Case cases[] = {
      {"--output " + kWork + "/x.mp4 --codec ffv1", "a .mp4 file cannot hold ffv1 video"},
      {"--output " + kWork + "/x.mkv --codec ffv1 --quality 3", "--quality does not apply to ffv1, which is lossless"},
      {"--output " + kWork + "/x.mkv --codec nothing", "--codec nothing: this FFmpeg build has no encoder"},
      {"--output " + kWork + "/x.unknown", "cannot tell a video container from the name"},
  };
  for (const Case& c : cases) {
    Result result = Visagrid(std::string("render '") + FIXTURE_PLUGIN + "' --input '" + input + "' " + c.args);
    EXPECT_EQ(result.code, 1) << c.args;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << "\n" << result.err;
  }
}

}  // namespace
