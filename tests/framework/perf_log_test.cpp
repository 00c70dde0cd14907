// The performance log and the pass timer, on real frames in a real GL
// context: the exact line format (read back from the file) with and without
// a completed GPU sample, the switch by FX_PERF (which makes a missing first
// per-user folder and tells the host log where the lines go) and by a
// perf_on marker in the second per-user folder, followed within 3 s and a
// frame of a test clock, a look-up held on the writer that no frame waits
// for, a perf.log FIFO nobody reads that neither stops the frames nor the
// release, and the pass timer's line on the standard error stream. Lines are
// written, and the switch looked for, by a background writer: a test reads
// lines once the instance is gone (its release waits for the writer) or
// waits for them, and lets the writer catch up after each frame, so the
// look-up a frame asks for is taken by the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "effect_host.h"
#include "ffgl/host_log.h"
#include "framework/perf_log.h"
#include "held_worker.h"
#include "shared_context.h"
#include "platform/platform.h"
#include "test_effect.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Rgba;

// A wide strip keeps the field grid at 480 x 20, cheap on a software renderer.
constexpr int kWidth = 96, kHeight = 4;
Rgba Gradient(int x, int y) { return {x / 96.f, y / 4.f, 0.4f, 1.f}; }

// Per-user folders under a private temporary tree, set before anything in
// this process asks for them (the list is built once).
struct Folders {
  fs::path root;
  std::vector<std::string> list;
  Folders() {
    std::random_device seed;
    root = fs::temp_directory_path() / ("ov-perf-" + std::to_string(seed() % 1000000));
#if !defined(_WIN32)
    platform::SetEnv("XDG_DOCUMENTS_DIR", (root / "docs").string().c_str());
#endif
    platform::SetEnv("OneDrive", (root / "onedrive").string().c_str());
    platform::SetEnv("USERPROFILE", (root / "profile").string().c_str());
    list = platform::PerUserFolders();
    for (const auto& folder : list) fs::create_directories(fs::u8path(folder));
  }
  ~Folders() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

std::vector<std::string> Lines(const std::string& folder) {
  std::ifstream in(fs::u8path(folder + "perf.log"), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lines from the writer while the instance still lives: waits for count.
std::vector<std::string> WaitForLines(const std::string& folder, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::string> lines = Lines(folder);
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines = Lines(folder);
  }
  return lines;
}

// Returns once the log's writer has run every job queued so far.
void WriterCaughtUp() {
  std::promise<void> behind;
  if (fx::PerfLogWriter().Post([&behind] { behind.set_value(); })) behind.get_future().wait();
}

void RemoveLog(const std::string& folder) {
  std::error_code ignored;
  fs::remove(fs::u8path(folder + "perf.log"), ignored);
}

class PerfLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::EnsureContext(&error)) << error;
    ASSERT_GE(TheFolders().list.size(), 2u);
    for (const auto& folder : TheFolders().list) RemoveLog(folder);
    // Every test starts with the switch found off, and far past any earlier
    // look-up, so the process-wide switch is looked for again at its first frame.
    platform::SetEnv("FX_PERF", "");
    now += 60.0;
    {
      fxtest::TestEffect effect(fxtest::EffectConfig{});
      testsupport::EffectHost host(kWidth, kHeight, Gradient);
      ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
      Frames(effect, host, 2, 0.0);
      ASSERT_FALSE(effect.Performance().Active());
    }
    now += 60.0;
  }
  void TearDown() override {
    platform::SetEnv("FX_PERF", "");
    for (const auto& folder : TheFolders().list) RemoveLog(folder);
  }
  // Frames that each take step seconds of the test clock; the writer
  // catches up after each unless it is held.
  void Frames(fxtest::TestEffect& effect, const testsupport::EffectHost& host, int count, double step,
              bool writerHeld = false) {
    effect.SetMeasureClock([] { return now; });
    effect.afterFields = [step] { now += step; };
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(host.Frame(effect, now), ffglqs::FF_SUCCESS);
      host.Read();  // the GPU work of the frame is done, so its timestamps are ready
      if (!writerHeld) WriterCaughtUp();
    }
  }
  // One clock for the whole program: the switch look-up is process-wide.
  static double now;
};
double PerfLog::now = 1000.0;

const std::regex kLine(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  .{16}  [ \d]{4}\dx\d[ \d]{4} scale [ \d]{2}\d%  [ \d]{2,}\d\.\d fps  )"
    R"(gpu [ \d-]{2,}\d\.\d\d ms \(max [ \d]{2,}\d\.\d\d\)  cpu [ \d]{1,}\d\.\d\d ms \(max [ \d]{1,}\d\.\d\d\))");

TEST_F(PerfLog, FxPerfWritesTheExactLineInTheFirstFolder) {
  platform::SetEnv("FX_PERF", "1");
  {
    fxtest::TestEffect effect(fxtest::EffectConfig{});
    testsupport::EffectHost host(kWidth, kHeight, Gradient);
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    // 5.1 s per frame: the first frame asks the writer for the switch; the
    // first window, opened by the next, closes within its first frame, before
    // any GPU pair could be read; the next ones read the frame before theirs.
    Frames(effect, host, 4, 5.1);
  }  // the release waits for the writer
  const std::vector<std::string> lines = Lines(TheFolders().list[0]);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line, kLine)) << line;
    EXPECT_NE(line.find("     96x4     scale 100%    0.2 fps"), std::string::npos) << line;
    EXPECT_NE(line.find("cpu 5100.00 ms (max 5100.00)"), std::string::npos) << line;
  }
  EXPECT_NE(lines[0].find("gpu  -1.00 ms (max   0.00)"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("gpu  -1.00"), std::string::npos) << lines[1];
  EXPECT_TRUE(Lines(TheFolders().list[1]).empty());
  EXPECT_EQ(fx::PerfLogLinesDropped(), 0u);
}

std::vector<std::string>& HostLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CollectLog(char* text) { HostLines().push_back(text); }

TEST_F(PerfLog, FxPerfMakesAMissingFirstFolderAndTellsTheHostLogOnce) {
  const std::string first = TheFolders().list[0];  // <root>/docs/OstrelFX/
  platform::SetEnv("FX_PERF", "");
  HostLines().clear();
  ffglqs::SetHostLogCallback(CollectLog);
  {
    fxtest::TestEffect effect(fxtest::EffectConfig{});
    testsupport::EffectHost host(kWidth, kHeight, Gradient);
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    Frames(effect, host, 4, 1.0);  // the switch seen off
    // Neither the maker's folder nor the Documents folder above it. On
    // Windows the first folder is under the user's own Documents folder,
    // which a test does not delete: there only the log and the message are
    // checked.
#if !defined(_WIN32)
    fs::remove_all(TheFolders().root / "docs");
    ASSERT_FALSE(fs::exists(fs::u8path(first)));
#endif
    platform::SetEnv("FX_PERF", "1");
    Frames(effect, host, 16, 1.0);  // five look-ups, three lines
    EXPECT_TRUE(effect.Performance().Active());
    EXPECT_EQ(effect.Performance().Folder(), first);
  }
  ffglqs::SetHostLogCallback(nullptr);
  EXPECT_TRUE(fs::is_directory(fs::u8path(first)));
  const std::vector<std::string> lines = Lines(first);
  ASSERT_GE(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
  ASSERT_EQ(HostLines().size(), 1u);
  EXPECT_EQ(HostLines()[0], "performance log: " + first + "perf.log");
}

#if !defined(_WIN32)
// Opens the FIFO for reading when the test has not finished in time, which
// lets a writer stuck in open or write go on: the test then fails instead of
// hanging.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      if (done_.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
      fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      rescued_ = true;
    });
  }
  // True when it had to step in.
  bool Finish() {
    done_.set_value();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
    return rescued_;
  }

 private:
  std::string path_;
  std::promise<void> done_;
  std::thread thread_;
  int fd_ = -1;
  bool rescued_ = false;
};

TEST_F(PerfLog, AFifoNobodyReadsNeitherStopsTheFramesNorTheRelease) {
  const std::string fifo = TheFolders().list[0] + "perf.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  platform::SetEnv("FX_PERF", "1");
  FifoWatchdog watchdog(fifo);
  {
    fxtest::TestEffect effect(fxtest::EffectConfig{});
    testsupport::EffectHost host(kWidth, kHeight, Gradient);
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    Frames(effect, host, 20, 5.1);  // a line due every frame
    EXPECT_TRUE(effect.Performance().Active());
  }
  EXPECT_FALSE(watchdog.Finish()) << "a frame or the release waited for the FIFO's reader";
}
#endif

TEST_F(PerfLog, MarkerInTheSecondFolderSwitchesLinesOnAndOffWithinThreeSeconds) {
  platform::SetEnv("FX_PERF", "");
  const std::string second = TheFolders().list[1];
  {
    fxtest::TestEffect effect(fxtest::EffectConfig{});
    effect.Set("Render_Scale", 3.f);  // 50%
    testsupport::EffectHost host(kWidth, kHeight, Gradient);
    ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
    Frames(effect, host, 8, 1.0);
    EXPECT_FALSE(effect.Performance().Active());

    std::ofstream(fs::u8path(second + "perf_on")).put('\n');
    Frames(effect, host, 3, 1.0);
    EXPECT_TRUE(effect.Performance().Active());
    EXPECT_EQ(effect.Performance().Folder(), second);
    Frames(effect, host, 6, 1.0);
    std::vector<std::string> lines = WaitForLines(second, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], kLine)) << lines[0];
    EXPECT_NE(lines[0].find("scale  50%"), std::string::npos) << lines[0];

    fs::remove(fs::u8path(second + "perf_on"));
    Frames(effect, host, 3, 1.0);
    EXPECT_FALSE(effect.Performance().Active());
    Frames(effect, host, 12, 1.0);
  }
  EXPECT_EQ(Lines(second).size(), 1u);
  EXPECT_TRUE(Lines(TheFolders().list[0]).empty());
}

TEST_F(PerfLog, NoFrameWaitsForALookUpHeldOnTheWriterAndTheSwitchFollowsOnceItRuns) {
  const std::string second = TheFolders().list[1];
  fxtest::TestEffect effect(fxtest::EffectConfig{});
  testsupport::EffectHost host(kWidth, kHeight, Gradient);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  Frames(effect, host, 1, 1.0);  // the writer runs from the first frame
  {
    testsupport::HeldWorker held(fx::PerfLogWriter());
    ASSERT_TRUE(held.Holding());
    std::ofstream(fs::u8path(second + "perf_on")).put('\n');
    // Four look-ups' worth of frames: the one queued behind the hold keeps
    // the others out, and every frame returns with the switch as last found.
    Frames(effect, host, 12, 1.0, true);
    EXPECT_FALSE(effect.Performance().Active());
    held.Open();
    EXPECT_FALSE(held.TimedOut()) << "a frame waited for the held writer";
  }
  Frames(effect, host, 4, 1.0);
  EXPECT_TRUE(effect.Performance().Active());
  EXPECT_EQ(effect.Performance().Folder(), second);

  fs::remove(fs::u8path(second + "perf_on"));
  Frames(effect, host, 4, 1.0);
  EXPECT_FALSE(effect.Performance().Active());
}

TEST_F(PerfLog, PassTimerWritesStageAveragesEveryThirtyFrames) {
  ASSERT_TRUE(fx::PassTimerOn());  // FX_PASS_TIMES is set before the first frame of this program
  fxtest::TestEffect effect(fxtest::EffectConfig{});
  testsupport::EffectHost host(kWidth, kHeight, Gradient);
  ASSERT_EQ(host.Init(effect), ffglqs::FF_SUCCESS);
  ::testing::internal::CaptureStderr();
  Frames(effect, host, 60, 1.0 / 60.0);
  const std::string text = ::testing::internal::GetCapturedStderr();
  const std::regex line(
      R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist 0\.000 pre \d+\.\d{3} state 0\.000 main \d+\.\d{3} )"
      R"(blit \d+\.\d{3} debris 0\.000\n)");
  const auto first = std::sregex_iterator(text.begin(), text.end(), line);
  EXPECT_EQ(std::distance(first, std::sregex_iterator()), 2) << text;
}

// FX_PASS_TIMES is read once, on the first stage mark of the process.
const bool kPassTimesSet = [] {
  platform::SetEnv("FX_PASS_TIMES", "1");
  return true;
}();

}  // namespace
