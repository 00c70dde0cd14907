// Everything that differs between Windows and POSIX, in one place: paths,
// UTF-8 / UTF-16, file status and reading, folder listing, per-user folders,
// environment, thread priority and the current GL context handle. The
// Windows side calls the real Windows functions; the POSIX side maps each to
// its nearest equivalent and honours the same environment variables so that
// the Windows behaviour stays testable on Linux.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The value of an environment variable, or nullopt when it is not set.
std::optional<std::string> GetEnv(const char* name);
// Sets an environment variable of this process (_putenv_s / setenv).
void SetEnv(const char* name, const char* value);
// True when the variable is set to anything but "" or "0".
bool EnvFlag(const char* name);

// UTF-8 to UTF-16 (invalid sequences become U+FFFD); empty on empty input.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

struct FileStatus {
  bool exists = false;
  bool isDirectory = false;
  int64_t size = 0;
  int64_t modifiedTime = 0;  // seconds since the epoch
};
// Status of a UTF-8 path (wide calls on Windows).
FileStatus StatPath(const std::string& utf8Path);

// Reads at most maxBytes of a UTF-8 path; false when it cannot be opened,
// is larger than maxBytes, or a read fails.
bool ReadFile(const std::string& utf8Path, int64_t maxBytes, std::vector<uint8_t>* bytes);
// Appends text to a UTF-8 path, creating it; false on failure.
bool AppendFile(const std::string& utf8Path, const std::string& text);
// Creates one folder level; true if it exists afterwards.
bool MakeFolder(const std::string& utf8Path);

struct FolderEntry {
  std::string name;  // narrow name within the folder
  bool isDirectory = false;
};
// Lists a folder (narrow ANSI names: FindFirstFileA on Windows), without "."
// and "..", stopping after maxEntries. False when the folder cannot be opened.
bool ListFolder(const std::string& path, size_t maxEntries, std::vector<FolderEntry>* entries);

// The path separator of this platform.
char PathSeparator();
std::string JoinPath(const std::string& folder, const std::string& name);

// The user's Documents folder (SHGetFolderPathW on Windows; XDG documents
// folder or $HOME/Documents on POSIX), or "" when unknown.
std::string DocumentsFolder();

// Lowers the calling thread below normal priority (SetThreadPriority on
// Windows; a higher nice value on POSIX). Best effort.
void LowerCurrentThreadPriority();

// An opaque handle of the GL context current on this thread
// (wglGetCurrentContext / eglGetCurrentContext), or nullptr.
void* CurrentGLContext();

// Steady clock in nanoseconds.
int64_t SteadyNanoseconds();

}  // namespace platform
