// Steady clock and local wall-clock time (platform.h).
#include <chrono>

#include "platform/platform.h"

namespace platform {

// The count starts at the steady clock's own arbitrary epoch, so only the difference between two
// readings means anything.
int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool LocalTimeNow(std::tm* local) {
  *local = std::tm{};
#if defined(_WIN32)
  __time64_t now = _time64(nullptr);
  // Zero is success here, while localtime_r below reports failure as a null pointer.
  if (_localtime64_s(local, &now) == 0) return true;
#else
  std::time_t now = std::time(nullptr);
  if (localtime_r(&now, local)) return true;
#endif
  *local = std::tm{};
  return false;
}

}  // namespace platform
