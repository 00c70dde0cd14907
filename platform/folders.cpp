// The user's Documents folder, the maker's per-user folders and the system
// font folders (platform.h).
#include <mutex>

#include "platform/platform.h"
#include "platform/windows_api.h"

namespace platform {

#if defined(_WIN32)
std::string DocumentsFolder() {
  using GetFolderFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  // The static handle is loaded on the first call and kept for the life of the process, so later
  // calls only look up the function again.
  static HMODULE shell32 = LoadLibraryA("shell32.dll");
  if (!shell32) return "";
  auto fn = reinterpret_cast<GetFolderFn>(reinterpret_cast<void*>(GetProcAddress(shell32, "SHGetFolderPathW")));
  if (!fn) return "";
  // SHGetFolderPathW takes no buffer length and expects room for MAX_PATH characters.
  wchar_t buffer[MAX_PATH] = {0};
  const int CSIDL_PERSONAL_ = 0x0005;
  // Only S_OK counts: S_FALSE, for a folder that does not exist, also ends as unknown.
  if (fn(nullptr, CSIDL_PERSONAL_, nullptr, 0, buffer) != S_OK) return "";
  std::u16string u(buffer, buffer + wcslen(buffer));
  return Utf16ToUtf8(u);
}

std::vector<std::string> FontFolders() {
  std::vector<std::string> folders;
  auto windir = GetEnv("WINDIR");
  folders.push_back((windir ? *windir : std::string("C:\\Windows")) + "\\Fonts");
  if (auto local = GetEnv("LOCALAPPDATA")) folders.push_back(*local + "\\Microsoft\\Windows\\Fonts");
  return folders;
}

#else

std::string DocumentsFolder() {
  if (auto xdg = GetEnv("XDG_DOCUMENTS_DIR"); xdg && !xdg->empty()) return *xdg;
  if (auto home = GetEnv("HOME"); home && !home->empty()) return JoinPath(*home, "Documents");
  return "";
}

std::vector<std::string> FontFolders() {
  std::vector<std::string> folders;
  if (auto windir = GetEnv("WINDIR")) folders.push_back(JoinPath(*windir, "Fonts"));
  if (auto local = GetEnv("LOCALAPPDATA")) {
    folders.push_back(JoinPath(JoinPath(JoinPath(*local, "Microsoft"), "Windows"), "Fonts"));
  }
  // FX_FONT_SYSTEM_FOLDERS=0 keeps a POSIX process to the two variables above
  // (tests that need a catalogue from fixtures alone).
  if (GetEnv("FX_FONT_SYSTEM_FOLDERS").value_or("1") != "0") {
    folders.push_back("/usr/share/fonts");
    folders.push_back("/usr/local/share/fonts");
    if (auto home = GetEnv("HOME"); home && !home->empty()) {
      folders.push_back(JoinPath(*home, ".local/share/fonts"));
      folders.push_back(JoinPath(*home, ".fonts"));
    }
  }
  return folders;
}

#endif

namespace {

std::string WithSeparator(std::string folder) {
  const char sep = PathSeparator();
  // Accepts either slash on both platforms, so a path that ends in one gets no second. An empty
  // folder would turn into the bare root, which is why MakePerUserFolders tests for empty values
  // before it comes here.
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder.push_back(sep);
  return folder;
}

std::string MakerFolderUnder(const std::string& folder) {
  // With kMakerFolderName as the name, "/home/user/Documents" becomes
  // "/home/user/Documents/name/".
  return WithSeparator(WithSeparator(folder) + kMakerFolderName);
}

}  // namespace

std::vector<std::string> MakePerUserFolders(const std::string& documentsFolder) {
  std::vector<std::string> folders;
  if (!documentsFolder.empty()) folders.push_back(MakerFolderUnder(documentsFolder));
  for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
    auto value = GetEnv(variable);
    // The value may come with or without a final slash; WithSeparator evens that out before
    // "Documents" is appended.
    if (value && !value->empty()) folders.push_back(MakerFolderUnder(WithSeparator(*value) + "Documents"));
  }
  return folders;
}

std::vector<std::string> PerUserFolders() {
  // Several instances may run on several host threads; the lock keeps the
  // one-time build and the copy consistent.
  static std::mutex lock;
  static std::vector<std::string> folders;
  static bool documentsTried = false;
  static std::string documents;
  std::lock_guard<std::mutex> hold(lock);
  if (folders.empty()) {
    // A flag of its own is needed because a failed look-up leaves documents empty, just as before
    // the first try. Without it, each call that finds the list empty would repeat the look-up.
    if (!documentsTried) {
      documentsTried = true;
      documents = DocumentsFolder();
    }
    folders = MakePerUserFolders(documents);
  }
  // The copy is made before hold releases the lock, so no caller shares the static vector. Once
  // the list has entries, later changes to the environment no longer show.
  return folders;
}

}  // namespace platform
