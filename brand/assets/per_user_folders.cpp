/*
 * Builds the list of per-user folders and converts UTF-8 paths to wide characters. PerUserFolders
 * looks up the Documents folder, passes it to MakePerUserFolders and keeps a non-empty result in
 * statics under a mutex, so later changes to the environment go unnoticed. Utf8ToWide has one body
 * for Windows and one for other systems; both try strict UTF-8 before a fallback.
 */
#include "brand/assets/per_user_folders.h"

#include <mutex>

#include "platform/platform.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace brand {
namespace {

std::string WithSeparator(std::string folder) {
  const char sep = platform::PathSeparator();
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder.push_back(sep);
  return folder;
}

// With '/' as the separator, "/home/u/Documents" becomes "/home/u/Documents/OstrelFX/".
std::string MakerFolderUnder(const std::string& folder) {
  return WithSeparator(WithSeparator(folder) + kMakerFolderName);
}

}  // namespace

std::vector<std::string> MakePerUserFolders(const std::string& documentsFolder) {
  std::vector<std::string> folders;
  if (!documentsFolder.empty()) folders.push_back(MakerFolderUnder(documentsFolder));
  for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
    auto value = platform::GetEnv(variable);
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
    if (!documentsTried) {
      documentsTried = true;
      documents = platform::DocumentsFolder();
    }
    folders = MakePerUserFolders(documents);
  }
  return folders;
}

#if defined(_WIN32)
std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    // Without this flag invalid bytes would be replaced and the call succeed, so the ANSI pass
    // would not be reached.
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (n <= 0) continue;
    // An explicit length went in, so n counts no terminating null and the string gets exactly n
    // characters.
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), size, &out[0], n) == n) return out;
  }
  return std::wstring();
}
#else
namespace {
bool DecodeUtf8Strict(const std::string& text, std::wstring* out) {
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned c = byte(i);
    size_t len = 0;
    uint32_t cp = 0, minimum = 0;
    if (c < 0x80) {
      len = 1, cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1Fu, minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC, which passes the minimum of 0x800.
      len = 3, cp = c & 0x0Fu, minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07u, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Refuses overlong forms, such as E0 80 AF for 0x2F, as well as surrogates and values beyond
    // Unicode.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(static_cast<wchar_t>(cp));
    i += len;
  }
  return true;
}
}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  if (DecodeUtf8Strict(text, &out)) return out;
  // A failed decode leaves the characters before the bad byte in out.
  out.clear();
  // Goes through unsigned char so that byte 0xE9 becomes U+00E9 instead of being sign-extended.
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}
#endif

}  // namespace brand
