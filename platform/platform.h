// Everything that differs between Windows and POSIX, in one place: paths,
// UTF-8 / UTF-16, file status, opening, reading and 64-bit seeking, folder
// listing, the Documents, per-user and font folders, environment, local time,
// thread priority and the current GL context handle. The
// Windows side calls the real Windows functions; the POSIX side maps each to
// its nearest equivalent and honours the same environment variables so that
// the Windows behaviour stays testable on Linux.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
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

// UTF-8 to UTF-16 for every wide file call. Windows: MultiByteToWideChar
// from UTF-8 with invalid characters rejected, else from the ANSI code page.
// POSIX: strict UTF-8 decoding, else each byte as Latin-1 (the nearest thing
// to an ANSI code page). Empty in, empty out.
std::u16string Utf8ToUtf16(const std::string& text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

struct FileStatus {
  bool exists = false;
  bool isDirectory = false;
  int64_t size = 0;
  int64_t modifiedTime = 0;  // seconds since the epoch
};
// Status of a UTF-8 path (wide calls on Windows).
FileStatus StatPath(const std::string& utf8Path);

// fopen of a UTF-8 path (_wfopen on Windows); nullptr on failure. The
// caller closes it.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);
// 64-bit fseek / ftell (_fseeki64 / _ftelli64; fseeko / ftello).
bool SeekFile(std::FILE* file, int64_t offset, int origin);
int64_t TellFile(std::FILE* file);
// Seeks to the end and returns the position there; -1 when either fails.
int64_t FileLength(std::FILE* file);
// False for paths that are not regular files (POSIX: FIFOs, devices, or a
// failed stat), so that a reader never blocks on them. Always true on
// Windows, whose folder listings hold only files and folders.
bool IsRegularFile(const std::string& path);

// Reads at most maxBytes of a UTF-8 path; false when it cannot be opened,
// is larger than maxBytes, or a read fails.
bool ReadFile(const std::string& utf8Path, int64_t maxBytes, std::vector<uint8_t>* bytes);
// Appends text to a UTF-8 path, creating it; false on failure. POSIX opens
// it non-blocking, so a FIFO without a reader (or a full one) fails rather
// than waits; Windows has no FIFOs among files.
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

// The maker's folder name under each Documents folder.
inline constexpr const char* kMakerFolderName = "OstrelFX";

// The maker's per-user folders, where a performer drops a logo picture or the
// performance-log marker. Process-wide list, built on the first call that
// finds it empty:
//   1. DocumentsFolder() + "OstrelFX" + separator (the Documents look-up is
//      tried once per process),
//   2. for each of OneDrive, USERPROFILE and PUBLIC that is set and not
//      empty: its value + "Documents" + "OstrelFX" + separator.
// Every entry ends with the path separator, so a file name appends directly.
// Duplicates are kept. When nothing was found the list stays empty and the
// next call reads the three variables again (not the Documents look-up).
std::vector<std::string> PerUserFolders();
// The list PerUserFolders builds from a Documents folder ("" when unknown)
// and the current values of the three variables.
std::vector<std::string> MakePerUserFolders(const std::string& documentsFolder);

// The system font folders. Windows: %WINDIR%\Fonts (C:\Windows when unset)
// and %LOCALAPPDATA%\Microsoft\Windows\Fonts. POSIX: the same two when the
// variables are set, then /usr/share/fonts, /usr/local/share/fonts,
// ~/.local/share/fonts and ~/.fonts unless FX_FONT_SYSTEM_FOLDERS=0.
std::vector<std::string> FontFolders();

// Lowers the calling thread below normal priority (SetThreadPriority on
// Windows; a higher nice value on POSIX). Best effort.
void LowerCurrentThreadPriority();

// An opaque handle of the GL context current on this thread
// (wglGetCurrentContext / eglGetCurrentContext), or nullptr.
void* CurrentGLContext();

// A GL entry point for the current context. Linux asks EGL (Mesa answers
// for core functions too); Windows asks wglGetProcAddress and falls back to
// opengl32's exports for the GL 1.1 functions, which WGL does not return.
void* GLProcAddress(const char* name);

// Steady clock in nanoseconds.
int64_t SteadyNanoseconds();

// The local time now (_localtime64_s / localtime_r); false, with *local
// zeroed, when it cannot be had.
bool LocalTimeNow(std::tm* local);

// Whether the stream writes to a terminal (a console on Windows), where a
// progress line that rewrites itself belongs.
bool IsTerminal(std::FILE* stream);

}  // namespace platform
