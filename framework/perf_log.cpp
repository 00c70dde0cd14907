#include "framework/perf_log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

#include "ffgl/host_log.h"
#include "ffgl/plugin_registry.h"
#include "platform/platform.h"

namespace fx {
namespace {

constexpr double kCheckEvery = 3.0;
constexpr double kWriteEvery = 5.0;
// A line every 5 s per instance: 64 is minutes of a stalled disk.
constexpr size_t kQueuedLines = 64;

platform::BackgroundQueue& Writer() {
  // Never destroyed: its thread only runs while a PerfLog holds a use.
  static platform::BackgroundQueue* writer = new platform::BackgroundQueue(kQueuedLines);
  return *writer;
}

// Windows cannot hold an empty variable, so empty counts as not set anywhere.
bool IsSet(const char* name) {
  const auto value = platform::GetEnv(name);
  return value && !value->empty();
}

// What the writer last found: the switch and the folder the lines go to.
// The writer publishes it under `lock`, held only to copy the result, never
// across a file call, and then raises `generation`; the render thread takes
// it only when the generation moved and the lock is free, so it never waits.
struct SwitchFinding {
  std::mutex lock;
  bool on = false;
  std::string folder;
  std::atomic<uint64_t> generation{0};
  std::atomic<bool> queued{false};  // a look-up is waiting for the writer
};

SwitchFinding& Finding() {
  // Never destroyed, like the writer whose jobs publish into it.
  static SwitchFinding* finding = new SwitchFinding;
  return *finding;
}

// The render threads' side, shared by every instance so that the folders are
// searched at most once per 3 s for the whole process.
struct SwitchSchedule {
  double nextLookUp = -1e300;
  std::optional<std::string> announced;  // the folder the host log was told of
};

SwitchSchedule& Schedule() {
  static SwitchSchedule schedule;
  return schedule;
}

// The first per-user folder, made when it is missing (with its Documents
// folder above it), so that FX_PERF alone gives a log; "" (the host's
// current directory) when it cannot be made.
std::string MadeFolder(const std::string& folder) {
  if (platform::StatPath(folder).isDirectory) return folder;
  const char sep = platform::PathSeparator();
  const std::string path = folder.substr(0, folder.find_last_not_of(sep) + 1);
  const size_t cut = path.find_last_of(sep);
  if (cut != std::string::npos && cut > 0) platform::MakeFolder(path.substr(0, cut));
  return platform::MakeFolder(folder) ? folder : std::string();
}

// On the writer: the marker search and the folder made for FX_PERF.
void LookUpOnWriter(bool fxPerf) {
  bool on = fxPerf;
  std::string folder;
  const std::vector<std::string> folders = platform::PerUserFolders();
  for (const auto& candidate : folders)
    if (platform::StatPath(candidate + "perf_on").exists) {
      on = true;
      folder = candidate;
      break;
    }
  if (on && folder.empty() && !folders.empty()) folder = MadeFolder(folders.front());
  SwitchFinding& f = Finding();
  {
    std::lock_guard<std::mutex> hold(f.lock);
    f.on = on;
    f.folder = std::move(folder);
  }
  f.generation.fetch_add(1, std::memory_order_release);
  f.queued.store(false, std::memory_order_release);
}

// Hands the writer a look-up when one is due and none is waiting. FX_PERF is
// read here, on the render thread, as the host's threads may change the
// environment: the writer touches only files.
void RequestLookUp(double now) {
  SwitchSchedule& s = Schedule();
  // A clock that went back more than 10 s (another clock, or a reset) would
  // otherwise freeze the switch.
  if (now < s.nextLookUp && s.nextLookUp - now <= 10.0) return;
  SwitchFinding& f = Finding();
  if (f.queued.exchange(true, std::memory_order_acq_rel)) return;
  s.nextLookUp = now + kCheckEvery;
  const bool fxPerf = IsSet("FX_PERF");
  if (!Writer().Post([fxPerf] { LookUpOnWriter(fxPerf); })) f.queued.store(false, std::memory_order_release);
}

// Says in the host log where the lines go: when the log turns on and when
// they move to another folder, not at every look-up.
void AnnounceDestination(bool on, const std::string& folder) {
  SwitchSchedule& s = Schedule();
  if (!on) {
    s.announced.reset();
    return;
  }
  if (s.announced && *s.announced == folder) return;
  s.announced = folder;
  ffglqs::HostLog("performance log: " + (folder.empty() ? std::string("perf.log in the host's current directory")
                                                         : folder + "perf.log"));
}

std::string LocalDateTime() {
  std::tm local{};
  platform::LocalTimeNow(&local);
  char text[32] = "";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string PluginName() {
  const ffglqs::PluginIdentity* identity = ffglqs::RegisteredIdentity();
  return identity ? identity->name.substr(0, 16) : std::string();
}

// ---- pass timer ----

// Four frames of stage queries in flight; a stage whose query of that frame
// is still busy is not timed rather than waited for.
constexpr int kTimerFrames = 4;
constexpr int kTimerEvery = 30;

struct PassTimer {
  bool on = false;
  std::array<std::array<ovgl::Query, kStageCount>, kTimerFrames> queries;
  // True from the start of a query until its result is read; until then the query is not reused.
  std::array<std::array<bool, kStageCount>, kTimerFrames> pending{};
  std::array<double, kStageCount> millis{};
  int frame = 0;      // ring slot of this frame
  int running = -1;   // stage whose query is open
  long frames = 0;
  bool created = false;
};

PassTimer& Timer() {
  // Lives for the whole process and is never destroyed: the GL context is
  // gone by the time static objects would be.
  static PassTimer* timer = [] {
    auto* t = new PassTimer;
    t->on = IsSet("FX_PASS_TIMES");
    return t;
  }();
  return *timer;
}

bool ResultAvailable(GLuint query) {
  GLint available = 0;
  glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
  return available != 0;
}

GLuint64 Result(GLuint query) {
  GLuint64 value = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &value);
  return value;
}

}  // namespace

uint64_t PerfLogLinesDropped() { return Writer().Dropped(); }

platform::BackgroundQueue& PerfLogWriter() { return Writer(); }

double SteadySeconds() { return static_cast<double>(platform::SteadyNanoseconds()) * 1e-9; }

bool PassTimerOn() { return Timer().on; }

void PassTimerMark(Stage stage) {
  PassTimer& t = Timer();
  if (!t.on) return;
  if (!t.created) {
    for (auto& frame : t.queries)
      for (auto& query : frame) query = ovgl::MakeQuery();
    t.created = true;
  }
  if (t.running >= 0) glEndQuery(GL_TIME_ELAPSED);
  t.running = -1;
  const int k = static_cast<int>(stage);
  if (t.pending[t.frame][k]) return;
  // One timer per target: while the host times the frame, we do not.
  GLint hostTimer = 0;
  glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &hostTimer);
  if (hostTimer != 0) return;
  glBeginQuery(GL_TIME_ELAPSED, t.queries[t.frame][k].Get());
  t.pending[t.frame][k] = true;
  t.running = k;
}

void PassTimerEndFrame() {
  PassTimer& t = Timer();
  if (!t.on || !t.created) return;
  if (t.running >= 0) glEndQuery(GL_TIME_ELAPSED);
  t.running = -1;
  for (int f = 0; f < kTimerFrames; ++f)
    for (int k = 0; k < kStageCount; ++k) {
      if (!t.pending[f][k] || !ResultAvailable(t.queries[f][k].Get())) continue;
      t.millis[k] += static_cast<double>(Result(t.queries[f][k].Get())) / 1e6;
      t.pending[f][k] = false;
    }
  t.frame = (t.frame + 1) % kTimerFrames;
  // Sums are divided by 30 frames, not by the results read, so a stage that ran in only some
  // frames shows its share per frame.
  if (++t.frames % kTimerEvery != 0) return;
  std::fprintf(stderr,
               "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
               t.millis[0] / kTimerEvery, t.millis[1] / kTimerEvery, t.millis[2] / kTimerEvery,
               t.millis[3] / kTimerEvery, t.millis[4] / kTimerEvery, t.millis[5] / kTimerEvery,
               t.millis[6] / kTimerEvery, t.millis[7] / kTimerEvery);
  std::fflush(stderr);
  t.millis.fill(0.0);
}

std::string PerfLogLine(const std::string& pluginName, int width, int height, double scale, double fps,
                        double gpuAverage, double gpuMax, double cpuAverage, double cpuMax) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
                pluginName.c_str(), width, height, scale * 100.0, fps, gpuAverage, gpuMax, cpuAverage, cpuMax);
  return line;
}

void PerfLog::StartWindow(double now) {
  nextWrite_ = now + kWriteEvery;
  windowStart_ = now;
  cpuTotal_ = cpuMax_ = gpuTotal_ = gpuMax_ = 0.0;
  frames_ = gpuSamples_ = 0;
}

void PerfLog::BeginFrame() {
  const double now = clock_();
  // The writer runs from the first frame: it also looks for the switch.
  if (!writer_) writer_.emplace(Writer());
  // Taken before asking again, so a look-up asked for in this frame is taken
  // by a later one however fast the writer runs it: when the switch flips
  // does not depend on a race with the writer.
  TakeFinding(now);
  RequestLookUp(now);
  if (!active_) return;
  frameStart_ = now;
  if (!queriesCreated_) {
    for (int i = 0; i < kPairs; ++i) {
      startQuery_[i] = ovgl::MakeQuery();
      endQuery_[i] = ovgl::MakeQuery();
    }
    pending_.fill(false);
    queriesCreated_ = true;
  }
  ReadFinishedPairs();
  if (!pending_[slot_]) glQueryCounter(startQuery_[slot_].Get(), GL_TIMESTAMP);
}

void PerfLog::TakeFinding(double now) {
  SwitchFinding& f = Finding();
  const uint64_t generation = f.generation.load(std::memory_order_acquire);
  if (generation == seenGeneration_) return;
  bool on = false;
  {
    std::unique_lock<std::mutex> hold(f.lock, std::try_to_lock);
    if (!hold.owns_lock()) return;  // being published: taken next frame
    on = f.on;
    folder_ = f.folder;
  }
  seenGeneration_ = generation;
  AnnounceDestination(on, folder_);
  if (!on) {
    active_ = false;
  } else if (!active_) {
    StartWindow(now);
    active_ = true;
  }
}

void PerfLog::ReadFinishedPairs() {
  for (int i = 0; i < kPairs; ++i) {
    // The end stamp is issued after the start stamp, so once it is available the start can be read
    // without waiting.
    if (!pending_[i] || !ResultAvailable(endQuery_[i].Get())) continue;
    const GLuint64 start = Result(startQuery_[i].Get()), end = Result(endQuery_[i].Get());
    pending_[i] = false;
    if (end <= start) continue;
    const double ms = static_cast<double>(end - start) / 1e6;
    gpuTotal_ += ms;
    if (ms > gpuMax_) gpuMax_ = ms;
    ++gpuSamples_;
  }
}

void PerfLog::EndFrame(int width, int height, double scale) {
  if (!active_ || !queriesCreated_) return;
  if (!pending_[slot_]) {
    glQueryCounter(endQuery_[slot_].Get(), GL_TIMESTAMP);
    pending_[slot_] = true;
    slot_ = (slot_ + 1) % kPairs;
  }
  const double now = clock_();
  const double cpu = (now - frameStart_) * 1000.0;
  cpuTotal_ += cpu;
  if (cpu > cpuMax_) cpuMax_ = cpu;
  ++frames_;
  if (now < nextWrite_) return;
  const double seconds = now - windowStart_ > 0.001 ? now - windowStart_ : 0.001;
  const std::string line =
      LocalDateTime() + "  " +
      PerfLogLine(PluginName(), width, height, scale, frames_ / seconds,
                  gpuSamples_ > 0 ? gpuTotal_ / gpuSamples_ : -1.0, gpuMax_, cpuTotal_ / (frames_ > 0 ? frames_ : 1),
                  cpuMax_);
  // A file that cannot be opened loses the line; the window restarts anyway.
  Writer().Post([path = folder_ + "perf.log", line] { platform::AppendFile(path, line); });
  StartWindow(now);
}

void PerfLog::ReleaseGL() {
  for (int i = 0; i < kPairs; ++i) {
    startQuery_[i].Reset();
    endQuery_[i].Reset();
  }
  // Results in flight are dropped with their queries; BeginFrame makes new ones when it next runs
  // active.
  pending_.fill(false);
  slot_ = 0;
  queriesCreated_ = false;
}

}  // namespace fx
