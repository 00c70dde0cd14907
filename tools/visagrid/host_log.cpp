/*
 * Receives plug-in log messages through a C callback, echoes them to stderr and appends them to
 * one list shared by the whole process. Writer and reader take the same mutex, and HostLogMessages
 * returns a copy, so a caller can walk it while new messages arrive.
 */
#include "tools/visagrid/host_log.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace visagrid {
namespace {

// Built on first use, which C++ makes thread-safe.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::string>& LogMessages() {
  static std::vector<std::string> messages;
  return messages;
}

void ReceiveLog(char* text) {
  // A message longer than this is cut rather than trusted to be terminated.
  constexpr size_t kMaxMessage = 1 << 16;
  std::string message = text ? std::string(text, strnlen(text, kMaxMessage)) : std::string();
  std::fprintf(stderr, "plugin log: %s\n", message.c_str());
  std::fflush(stderr);
  std::lock_guard<std::mutex> lock(LogMutex());
  LogMessages().push_back(std::move(message));
}

}  // namespace

void InstallHostLog(const PluginLibrary& library) {
  if (library.SetLogCallback()) library.SetLogCallback()(&ReceiveLog);
}

std::vector<std::string> HostLogMessages() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return LogMessages();
}

}  // namespace visagrid
