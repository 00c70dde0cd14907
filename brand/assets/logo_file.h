// Finding and reading the logo file: the cleaning of the Logo parameter's
// text, the search of the per-user folders, the file signature that tells a
// replaced file from the one already loaded, and the bounded whole-file read.
// Every file call goes through platform.h (wide calls on Windows).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace brand {

// Largest logo file we read, in bytes.
inline constexpr int64_t kMaxLogoFileBytes = 67108863;

// The names tried in each per-user folder, in order.
const std::vector<std::string>& LogoFileNames();

// Strips trailing newline, carriage return, space and quote characters, then
// leading space and quote characters, then a leading "file://".
std::string CleanLogoValue(const std::string& value);

// st_mtime * 1,000,003 + st_size + 1 from platform::StatPath; 0 when
// the path is empty or the stat fails.
int64_t LogoSignature(const std::string& utf8Path);

// The first folder + name (folders in order, names in LogoFileNames order)
// whose stat succeeds; "" when none does. Folders end with a separator.
std::string FindLogoInFolders(const std::vector<std::string>& folders);

// Reads the whole file when its size is 1 .. kMaxLogoFileBytes; false (and
// bytes empty) when it cannot be opened, is empty or too large, or a read
// comes up short.
bool ReadLogoFile(const std::string& utf8Path, std::vector<uint8_t>* bytes);

}  // namespace brand
