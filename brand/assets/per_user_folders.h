// The maker's per-user folders, where a performer drops a logo picture or the
// performance-log marker, and the UTF-8 to UTF-16 conversion used for every
// Windows file call on a path that came from a parameter or a folder list.
#pragma once
#include <string>
#include <vector>

namespace brand {

// The maker's folder name under each Documents folder.
inline constexpr const char* kMakerFolderName = "OstrelFX";

// Process-wide list, built on the first call that finds it empty:
//   1. the user's Documents folder + "OstrelFX" + separator (Windows: shell32's
//      SHGetFolderPathW, reached through LoadLibraryA / GetProcAddress and
//      tried once per process; POSIX: the XDG documents folder or
//      $HOME/Documents),
//   2. for each of OneDrive, USERPROFILE and PUBLIC that is set and not
//      empty: its value + "Documents" + "OstrelFX" + separator.
// Every entry ends with the path separator, so a file name appends directly.
// Duplicates are kept. When nothing was found the list stays empty and the
// next call reads the three variables again (not the Documents look-up).
std::vector<std::string> PerUserFolders();

// The list PerUserFolders builds from a Documents folder ("" when unknown)
// and the current values of the three variables.
std::vector<std::string> MakePerUserFolders(const std::string& documentsFolder);

// UTF-8 to wide characters for file calls. Windows: MultiByteToWideChar from
// UTF-8 with invalid characters rejected, else from the ANSI code page.
// POSIX: strict UTF-8 decoding, else each byte as Latin-1 (the nearest thing
// to an ANSI code page). Empty in, empty out.
std::wstring Utf8ToWide(const std::string& text);

}  // namespace brand
