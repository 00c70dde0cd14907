#include "brand/assets/logo_list.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/host_log.h"
#include "framework/texture_units.h"
#include "gl/state.h"
#include "brand/assets/logo_upload.h"
#include "platform/platform.h"

namespace brand {
namespace {

struct LogoList {
  std::mutex lock;
  std::vector<std::unique_ptr<LogoEntry>> entries;
  // The version of each path whose refusal was last logged: one entry a
  // path, however often a refused file is saved again during a show.
  std::map<std::string, int64_t> refusalLogged;
};

LogoList& List() {
  static LogoList* list = new LogoList();  // never destroyed: entries may outlive static teardown
  return *list;
}

}  // namespace

ovgl::Texture UploadLogoTexture(const LogoImage& image) {
  // Used within the call only: the image outlives it.
  LogoUpload upload(std::shared_ptr<const LogoImage>(&image, [](const LogoImage*) {}));
  upload.Continue(SIZE_MAX);
  return upload.Take();
}

LogoEntry* FindSharedLogo(const std::string& path, int64_t signature) {
  void* const context = platform::CurrentGLContext();
  LogoList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  for (auto& entry : list.entries) {
    if (entry->context == context && entry->path == path && entry->signature == signature && entry->texture &&
        glIsTexture(entry->texture.Get())) {
      ++entry->references;
      return entry.get();
    }
  }
  return nullptr;
}

LogoEntry* AddLogo(const std::string& path, int64_t signature, const LogoImage& image) {
  if (LogoEntry* shared = FindSharedLogo(path, signature)) return shared;
  return AddUploadedLogo(path, signature, image, UploadLogoTexture(image));
}

LogoEntry* AddUploadedLogo(const std::string& path, int64_t signature, const LogoImage& image,
                           ovgl::Texture texture) {
  // Another instance may have finished the same version first.
  if (LogoEntry* shared = FindSharedLogo(path, signature)) return shared;
  LogoList& list = List();
  auto entry = std::make_unique<LogoEntry>();
  entry->context = platform::CurrentGLContext();
  entry->path = path;
  entry->signature = signature;
  const char* why = LogoStatusText(image.status);
  if (*why) {
    bool report = false;
    {
      std::lock_guard<std::mutex> hold(list.lock);
      auto [at, added] = list.refusalLogged.emplace(path, signature);
      report = added || at->second != signature;
      at->second = signature;
    }
    // Once per file version, whichever instance or context meets it first.
    if (report) ffglqs::HostLog("Logo \"" + path + "\" not shown: " + why);
  }
  entry->texture = std::move(texture);
  entry->status = image.status;
  if (image.loaded) {
    entry->textureHeight = image.height;
    entry->aspect = image.aspect;
    entry->loaded = true;
  }
  LogoEntry* held = entry.get();
  std::lock_guard<std::mutex> hold(list.lock);
  list.entries.push_back(std::move(entry));
  return held;
}

void ReleaseLogo(LogoEntry* entry) { ReleaseLogoKeepingTexture(entry); }

ovgl::Texture ReleaseLogoKeepingTexture(LogoEntry* entry) {
  if (!entry) return {};
  std::unique_ptr<LogoEntry> last;
  {
    LogoList& list = List();
    std::lock_guard<std::mutex> hold(list.lock);
    if (--entry->references > 0) return {};
    auto it = std::find_if(list.entries.begin(), list.entries.end(),
                           [entry](const std::unique_ptr<LogoEntry>& e) { return e.get() == entry; });
    if (it == list.entries.end()) return {};
    last = std::move(*it);
    list.entries.erase(it);
  }
  // Deleting the texture, if the caller does, happens outside the lock.
  return std::move(last->texture);
}

size_t LogoListSize() {
  LogoList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  return list.entries.size();
}

}  // namespace brand
