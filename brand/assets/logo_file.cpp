#include "brand/assets/logo_file.h"

#include <cstdio>

#include "platform/platform.h"

namespace brand {
namespace {

bool IsTrailingJunk(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\''; }
bool IsLeadingJunk(char c) { return c == ' ' || c == '"' || c == '\''; }

}  // namespace

const std::vector<std::string>& LogoFileNames() {
  static const std::vector<std::string> names = {"logo.png", "Logo.png", "LOGO.png",
                                                 "logo.jpg", "logo.jpeg", "Logo.jpg"};
  return names;
}

std::string CleanLogoValue(const std::string& value) {
  size_t end = value.size();
  while (end > 0 && IsTrailingJunk(value[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && IsLeadingJunk(value[begin])) ++begin;
  std::string cleaned = value.substr(begin, end - begin);
  static const std::string kFilePrefix = "file://";
  if (cleaned.compare(0, kFilePrefix.size(), kFilePrefix) == 0) cleaned.erase(0, kFilePrefix.size());
  return cleaned;
}

int64_t LogoSignature(const std::string& utf8Path) {
  const platform::FileStatus s = platform::StatPath(utf8Path);
  if (!s.exists) return 0;
  // Wrapping arithmetic: a nonsense mtime must not be undefined behaviour.
  const uint64_t sig = static_cast<uint64_t>(s.modifiedTime) * 1000003u + static_cast<uint64_t>(s.size) + 1u;
  return static_cast<int64_t>(sig);
}

std::string FindLogoInFolders(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    for (const std::string& name : LogoFileNames()) {
      std::string candidate = folder + name;
      if (platform::StatPath(candidate).exists) return candidate;
    }
  }
  return std::string();
}

bool ReadLogoFile(const std::string& utf8Path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  // An oversized file is refused before a byte is read.
  const platform::FileStatus s = platform::StatPath(utf8Path);
  if (!s.exists || s.size < 1 || s.size > kMaxLogoFileBytes) return false;
  std::FILE* f = platform::OpenFile(utf8Path, "rb");
  if (!f) return false;
  // The stat size is only a hint: the file may grow or shrink while it is
  // being replaced, so the limit is enforced on what is actually read.
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(s.size));
  uint8_t chunk[1 << 16];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, f);
    if (got > 0) {
      if (static_cast<int64_t>(data.size() + got) > kMaxLogoFileBytes) {
        ok = false;
        break;
      }
      data.insert(data.end(), chunk, chunk + got);
    }
    if (got < sizeof chunk) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  if (!ok || data.empty()) return false;
  bytes->swap(data);
  return true;
}

}  // namespace brand
