// The process-wide program cache.
#include "ffgl/program_cache.h"

#include <list>
#include <mutex>
#include <utility>

#include "ffgl/host_log.h"
#include "gl/objects.h"
#include "platform/platform.h"

namespace ffglqs {
namespace {

// Shares linked GL programs between handles: a list entry is keyed by GL context and the exact
// vertex and fragment texts, and counts the handles using it. Compile and StartCompile look for a
// match first, and otherwise build outside the lock and append an entry. Poll and Wait settle a
// background link through Finish, which marks the entry so that later takers skip the check. Reset
// gives a reference back, and the last one removes the entry. One mutex guards the list and its
// counts.
struct CachedProgram {
  void* context;
  std::string vertex, fragment;
  GLuint id;
  int references;
  bool checked;  // link status known good (a background link may still run)
};

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}
std::list<CachedProgram>& Cache() {
  static std::list<CachedProgram> cache;
  return cache;
}

// An empty stage marks a link failure: it is labelled Fragment and a 3000-character log is cut to
// 1023, while a compile log goes out whole.
void ReportFailure(const std::string& stage, std::string log) {
  if (stage.empty() && log.size() > 1023) log.resize(1023);  // link log, as hosts expect
  HostLog((stage.empty() ? std::string("Fragment") : stage) + " Shader error: " + log);
}

}  // namespace

// The source is left with id 0, so its destructor's Reset returns at once and the reference count
// stays right.
SharedProgram::SharedProgram(SharedProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), checked_(std::exchange(other.checked_, false)) {}

SharedProgram& SharedProgram::operator=(SharedProgram&& other) noexcept {
  if (this != &other) {
    Reset();
    id_ = std::exchange(other.id_, 0);
    checked_ = std::exchange(other.checked_, false);
  }
  return *this;
}

bool SharedProgram::TakeShared(void* context, const std::string& vertexSource, const std::string& fragmentSource) {
  std::lock_guard<std::mutex> guard(CacheLock());
  for (auto& entry : Cache()) {
    // The context is part of the key because the same id can name another program in another
    // context.
    if (entry.context == context && entry.vertex == vertexSource && entry.fragment == fragmentSource) {
      ++entry.references;
      id_ = entry.id;
      checked_ = entry.checked;
      return true;
    }
  }
  return false;
}

bool SharedProgram::Compile(const std::string& vertexSource, const std::string& fragmentSource) {
  // A handle holding the last reference to these same texts gives it up here, so the program is
  // built anew.
  Reset();
  void* context = platform::CurrentGLContext();
  // Another instance's background link, waited for here.
  if (TakeShared(context, vertexSource, fragmentSource)) return checked_ || Wait() == ovgl::LinkState::Linked;
  // Compile outside the lock: it is slow and other contexts need not wait.
  std::string log, stage;
  ovgl::ProgramName program = ovgl::LinkProgram(vertexSource, fragmentSource, &log, &stage);
  if (!program) {
    ReportFailure(stage, log);
    return false;
  }
  std::lock_guard<std::mutex> guard(CacheLock());
  id_ = program.Release();
  checked_ = true;
  Cache().push_back({context, vertexSource, fragmentSource, id_, 1, true});
  return true;
}

bool SharedProgram::StartCompile(const std::string& vertexSource, const std::string& fragmentSource) {
  Reset();
  void* context = platform::CurrentGLContext();
  if (TakeShared(context, vertexSource, fragmentSource)) return true;
  // Outside the lock too: some drivers still parse the text in the calling
  // thread, and only the rest of the work runs on theirs.
  ovgl::ProgramName program = ovgl::IssueLink(vertexSource, fragmentSource);
  if (!program) {
    ReportFailure("", "glCreateProgram failed");
    return false;
  }
  std::lock_guard<std::mutex> guard(CacheLock());
  id_ = program.Release();
  checked_ = false;
  // Listed while still linking, so a second handle with the same texts joins this link instead of
  // starting another.
  Cache().push_back({context, vertexSource, fragmentSource, id_, 1, false});
  return true;
}

ovgl::LinkState SharedProgram::Poll() {
  if (!id_) return ovgl::LinkState::Failed;
  if (checked_) return ovgl::LinkState::Linked;
  return Finish(ovgl::PollLink(id_));
}

ovgl::LinkState SharedProgram::Wait() {
  if (!id_) return ovgl::LinkState::Failed;
  if (checked_) return ovgl::LinkState::Linked;
  return Finish(ovgl::WaitForLink(id_));
}

ovgl::LinkState SharedProgram::Finish(ovgl::LinkState state) {
  if (state == ovgl::LinkState::Linking) return state;
  if (state == ovgl::LinkState::Failed) {
    // The log has to be read before Reset, which zeroes the id and may delete the program.
    ReportFailure("", ovgl::ProgramLog(id_));
    Reset();
    return state;
  }
  checked_ = true;
  void* context = platform::CurrentGLContext();
  std::lock_guard<std::mutex> guard(CacheLock());
  // Other handles that joined earlier keep their own flag and settle it at their next Poll or
  // Wait.
  for (auto& entry : Cache())
    if (entry.id == id_ && entry.context == context) entry.checked = true;
  return state;
}

void SharedProgram::Reset() {
  if (!id_) return;
  void* context = ovgl::ReleasingContext();
  std::lock_guard<std::mutex> guard(CacheLock());
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->id == id_ && it->context == context) {
      if (--it->references == 0) {
        // When this test skips the deletion, the entry still goes.
        if (!ovgl::NamesLeftInContext()) glDeleteProgram(it->id);
        cache.erase(it);
      }
      break;
    }
  }
  id_ = 0;
  checked_ = false;
}

}  // namespace ffglqs
