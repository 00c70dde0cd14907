// Host log storage. The host may set its callback from any thread before
// loading instances, so the pointer is atomic.
#include "ffgl/host_log.h"

#include <atomic>
#include <vector>

namespace ffglqs {
namespace {
std::atomic<ffgl::LogFn> hostLog{nullptr};
}

void SetHostLogCallback(ffgl::LogFn log) { hostLog.store(log); }

void HostLog(const std::string& message) {
  ffgl::LogFn log = hostLog.load();
  if (!log) return;
  // The callback takes a mutable char*: hand it a private copy.
  std::vector<char> text(message.begin(), message.end());
  text.push_back('\0');
  log(text.data());
}
}  // namespace ffglqs
