// File status, opening, reading, appending, folders and 64-bit seeking
// (platform.h). Every Windows call takes the wide form of a UTF-8 path.
#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/windows_api.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

#if defined(_WIN32)
namespace {
// wchar_t is 16 bits on Windows, so each UTF-16 unit is copied as it stands and surrogate pairs
// survive.
std::wstring Wide(const std::string& utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

FileStatus StatPath(const std::string& utf8Path) {
  FileStatus st;
  // The C runtime's stat refuses a folder named with a trailing separator,
  // which POSIX accepts (and refuses for a file): strip it, keeping roots.
  std::string path = utf8Path;
  bool trailing = false;
  // Stops at one character, which keeps "\", and at a three-character drive root: "C:\" cut to
  // "C:" would mean the current folder of that drive. "C:\logos\\" loses both separators and
  // becomes "C:\logos".
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == ':')) {
    path.pop_back();
    trailing = true;
  }
  struct _stat64 s;
  if (path.empty() || _wstat64(Wide(path).c_str(), &s) != 0) return st;
  // A trailing separator asks for a folder, so "logo.png\" counts as missing even when the file
  // logo.png exists.
  if (trailing && (s.st_mode & _S_IFDIR) == 0) return st;
  st.exists = true;
  st.isDirectory = (s.st_mode & _S_IFDIR) != 0;
  st.size = s.st_size;
  st.modifiedTime = s.st_mtime;
  return st;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  const std::string narrow(mode);
  // Widening the mode character by character is right only for ASCII, which covers the fopen
  // modes.
  return _wfopen(Wide(utf8Path).c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

bool IsRegularFile(const std::string& path) {
  (void)path;
  return true;  // FindFirstFileA lists files and folders only
}

bool MakeFolder(const std::string& utf8Path) {
  CreateDirectoryW(Wide(utf8Path).c_str(), nullptr);
  // CreateDirectoryW also fails when the folder is already there, so the status afterwards decides
  // the result. A missing parent gives false, because only one level is created.
  return StatPath(utf8Path).isDirectory;
}

bool ListFolder(const std::string& path, size_t maxEntries, std::vector<FolderEntry>* entries) {
  WIN32_FIND_DATAA data;
  std::string pattern = JoinPath(path, "*");
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  size_t seen = 0;
  do {
    // Counted before "." and ".." are skipped, so those two use up part of maxEntries. Reaching
    // the limit still returns true with the entries gathered so far, which are appended to
    // whatever the caller's vector held.
    if (++seen > maxEntries) break;
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    entries->push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return true;
}

bool SeekFile(std::FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin) == 0; }

int64_t TellFile(std::FILE* file) { return _ftelli64(file); }

bool AppendFile(const std::string& utf8Path, const std::string& text) {
  std::FILE* f = OpenFile(utf8Path, "ab");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fwrite may only have filled the stdio buffer, so a full disk can first show up in fclose.
  // Calling fclose first in the expression closes the file even after a short write.
  return std::fclose(f) == 0 && ok;
}

#else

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

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

bool IsRegularFile(const std::string& path) {
  // A FIFO or device named like a font would block fopen or read forever.
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes and a link to a device does
  // not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeFolder(const std::string& utf8Path) {
  ::mkdir(utf8Path.c_str(), 0755);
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
    // d_type spares a stat for ordinary entries. Links and file systems that report no type need
    // StatPath, which makes a link to a folder count as a folder; a broken link is listed as a
    // non-folder.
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

bool SeekFile(std::FILE* file, int64_t offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

int64_t TellFile(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool AppendFile(const std::string& utf8Path, const std::string& text) {
  // Never waits for a reader: a FIFO nobody reads fails the open at once
  // (ENXIO), and one whose pipe is full refuses the rest of the text.
  const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from done. A signal before any
    // byte was written is retried; any other error ends the loop, and the part already written
    // stays in the file.
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  return ::close(fd) == 0 && ok;
}

#endif

bool ReadFile(const std::string& utf8Path, int64_t maxBytes, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FileStatus st = StatPath(utf8Path);
  // A file of exactly maxBytes is accepted. The size is checked before the resize, so the limit
  // also bounds the allocation.
  if (!st.exists || st.isDirectory || st.size > maxBytes || st.size < 0) return false;
  std::FILE* f = OpenFile(utf8Path, "rb");
  if (!f) return false;
  bytes->resize(static_cast<size_t>(st.size));
  const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
  std::fclose(f);
  // A file that shrank after StatPath gives a short read and fails with the buffer emptied. An
  // empty file succeeds with no bytes.
  if (got != bytes->size()) {
    bytes->clear();
    return false;
  }
  return true;
}

// Leaves the position at the end, so a caller that goes on to read must seek back first.
int64_t FileLength(std::FILE* file) { return SeekFile(file, 0, SEEK_END) ? TellFile(file) : -1; }

}  // namespace platform
