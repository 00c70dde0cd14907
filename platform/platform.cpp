// Windows and POSIX implementations of platform.h.
#include "platform/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <sys/stat.h>
#else
#include <EGL/egl.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

// The value is copied at once because a later change to the environment may invalidate the pointer
// that std::getenv returns.
std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
  // An empty value removes the variable on Windows, so GetEnv then gives nullopt, while setenv
  // keeps it as an empty string. EnvFlag reads both as false.
  _putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

bool EnvFlag(const char* name) {
  auto v = GetEnv(name);
  // Only the exact text "0" switches a set, non-empty variable off: "false" and "00" both read as
  // true.
  return v && !v->empty() && *v != "0";
}

// Decodes one sequence per turn. cp and len start as U+FFFD and 1, so a sequence that fails a
// check costs one byte and yields one replacement, and decoding resumes at the next byte. A
// truncated E2 82 at the end therefore gives two U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  // One reservation is enough: sequences of one to three bytes give one unit, and four bytes give
  // two.
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  // Plain char may be signed; without the cast a byte such as 0xC3 would turn negative and miss
  // the range tests.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned c = byte(i);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (byte(i + 1) & 0xC0) == 0x80) {
      // Lead bytes C0 and C1 could only encode values below 0x80, so the range starts at C2. C3 A9
      // gives (3 << 6) | 0x29 = 0xE9.
      cp = ((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && (byte(i + 1) & 0xC0) == 0x80 &&
               (byte(i + 2) & 0xC0) == 0x80) {
      uint32_t v = ((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      // Refuses overlong forms (E0 80 80 would decode to 0) and surrogates (ED A0 80 would decode
      // to 0xD800).
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && (byte(i + 1) & 0xC0) == 0x80 &&
               (byte(i + 2) & 0xC0) == 0x80 && (byte(i + 3) & 0xC0) == 0x80) {
      uint32_t v = ((c & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) |
                   (byte(i + 3) & 0x3Fu);
      // The lead byte range still lets through overlong F0 forms and values past the Unicode
      // limit, such as F4 90 80 80 = 0x110000.
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose top bits 0x3D give D83D and
      // whose low ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Reverses Utf8ToUtf16 for well-formed text. A surrogate without its partner becomes U+FFFD, so
// the output is always valid UTF-8.
std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      // The low half is consumed here; the loop's own increment then passes the high half.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC, for example, becomes E2 82 AC: four bits, then six, then six.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

#if defined(_WIN32)
namespace {
std::wstring Wide(const std::string& utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  // wchar_t is 16 bits on Windows, so the UTF-16 units carry over one for one.
  return std::wstring(u.begin(), u.end());
}
FILE* OpenFile(const std::string& utf8Path, const wchar_t* mode) { return _wfopen(Wide(utf8Path).c_str(), mode); }
}  // namespace

FileStatus StatPath(const std::string& utf8Path) {
  FileStatus st;
  struct _stat64 s;
  if (utf8Path.empty() || _wstat64(Wide(utf8Path).c_str(), &s) != 0) return st;
  st.exists = true;
  st.isDirectory = (s.st_mode & _S_IFDIR) != 0;
  st.size = s.st_size;
  st.modifiedTime = s.st_mtime;
  return st;
}

bool MakeFolder(const std::string& utf8Path) {
  CreateDirectoryW(Wide(utf8Path).c_str(), nullptr);
  // The result of creating the folder is ignored because it also fails when the folder is already
  // there. The status decides, so a plain file of that name gives false.
  return StatPath(utf8Path).isDirectory;
}

bool ListFolder(const std::string& path, size_t maxEntries, std::vector<FolderEntry>* entries) {
  WIN32_FIND_DATAA data;
  std::string pattern = JoinPath(path, "*");
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  size_t seen = 0;
  do {
    // The count takes in every name read, "." and ".." too. A listing cut short here still returns
    // true, and entries are added behind whatever the vector already holds.
    if (++seen > maxEntries) break;
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    entries->push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return true;
}

char PathSeparator() { return '\\'; }

std::string DocumentsFolder() {
  using GetFolderFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  // Looked up on the first call and kept loaded, so the function pointer below stays valid.
  static HMODULE shell32 = LoadLibraryA("shell32.dll");
  if (!shell32) return "";
  auto fn = reinterpret_cast<GetFolderFn>(reinterpret_cast<void*>(GetProcAddress(shell32, "SHGetFolderPathW")));
  if (!fn) return "";
  wchar_t buffer[MAX_PATH] = {0};
  const int CSIDL_PERSONAL_ = 0x0005;
  // Demanding S_OK also turns away S_FALSE, which would pass a SUCCEEDED test.
  if (fn(nullptr, CSIDL_PERSONAL_, nullptr, 0, buffer) != S_OK) return "";
  std::u16string u(buffer, buffer + wcslen(buffer));
  return Utf16ToUtf8(u);
}

void LowerCurrentThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void* CurrentGLContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

#else

namespace {
FILE* OpenFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }
}  // namespace

FileStatus StatPath(const std::string& utf8Path) {
  FileStatus st;
  struct stat s;
  if (utf8Path.empty() || ::stat(utf8Path.c_str(), &s) != 0) return st;
  st.exists = true;
  st.isDirectory = S_ISDIR(s.st_mode);
  st.size = static_cast<int64_t>(s.st_size);
  st.modifiedTime = static_cast<int64_t>(s.st_mtime);
  return st;
}

bool MakeFolder(const std::string& utf8Path) {
  ::mkdir(utf8Path.c_str(), 0755);
  // As on Windows, an existing folder counts as success although mkdir reports an error for it.
  return StatPath(utf8Path).isDirectory;
}

bool ListFolder(const std::string& path, size_t maxEntries, std::vector<FolderEntry>* entries) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  size_t seen = 0;
  while (dirent* e = ::readdir(dir)) {
    if (++seen > maxEntries) break;
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = false;
    // The entry type spares a stat call for most names. Links, and file systems that report no
    // type, go through StatPath, which follows links: a link to a folder is listed as a folder, a
    // broken one is not.
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      isDir = StatPath(JoinPath(path, name)).isDirectory;
    }
    entries->push_back({name, isDir});
  }
  ::closedir(dir);
  return true;
}

char PathSeparator() { return '/'; }

std::string DocumentsFolder() {
  // A variable set to "" is treated as unset, so the search moves on to HOME.
  if (auto xdg = GetEnv("XDG_DOCUMENTS_DIR"); xdg && !xdg->empty()) return *xdg;
  if (auto home = GetEnv("HOME"); home && !home->empty()) return JoinPath(*home, "Documents");
  return "";
}

// Linux keeps a nice value per thread, so passing the thread id leaves the other threads of the
// process unchanged.
void LowerCurrentThreadPriority() {
  // Below-normal on Windows is two steps down; a nice value of 5 is close.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

void* CurrentGLContext() { return reinterpret_cast<void*>(eglGetCurrentContext()); }

#endif

bool ReadFile(const std::string& utf8Path, int64_t maxBytes, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FileStatus st = StatPath(utf8Path);
  // The limit is tested before anything is allocated, so an oversized file costs no memory.
  if (!st.exists || st.isDirectory || st.size > maxBytes || st.size < 0) return false;
#if defined(_WIN32)
  FILE* f = OpenFile(utf8Path, L"rb");
#else
  FILE* f = OpenFile(utf8Path, "rb");
#endif
  if (!f) return false;
  bytes->resize(static_cast<size_t>(st.size));
  // An empty file skips the read and succeeds with no bytes. A file that shrinks after StatPath
  // gives a short read and fails.
  const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
  std::fclose(f);
  if (got != bytes->size()) {
    bytes->clear();
    return false;
  }
  return true;
}

bool AppendFile(const std::string& utf8Path, const std::string& text) {
#if defined(_WIN32)
  FILE* f = OpenFile(utf8Path, L"ab");
#else
  FILE* f = OpenFile(utf8Path, "ab");
#endif
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result matters
  // too, since buffered text may only reach the disk at that point.
  return std::fclose(f) == 0 && ok;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  // Either slash counts as a separator on both platforms, so "a/" and "b" join to "a/b" on Windows
  // as well.
  if (last == '/' || last == '\\') return folder + name;
  return folder + PathSeparator() + name;
}

// The clock's starting point is arbitrary, so only differences between two values mean anything.
int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
