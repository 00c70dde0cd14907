#include "brand/assets/logo_list.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "ffgl/host_log.h"
#include "framework/texture_units.h"
#include "gl/state.h"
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
  ovgl::Texture texture;
  {
    // Tight rows from our pointer, whatever row length, skips or unpack
    // buffer the host left bound.
    ovgl::ScopedPixelStore plainTransfer(1);
    glActiveTexture(fx::Unit(fx::MainUnits::kBrandLogo));
    texture = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, texture.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.texels.data());
    // Levels made on the CPU: the driver's mipmap pass over a 2048-texel
    // logo costs a software renderer around 100 ms of the frame.
    const bool ready = !image.levels.empty() || (image.width <= 1 && image.height <= 1);
    const std::vector<LogoLevel> made =
        ready ? std::vector<LogoLevel>() : LogoMipLevels(image.texels.data(), image.width, image.height);
    const std::vector<LogoLevel>& levels = ready ? image.levels : made;
    for (size_t i = 0; i < levels.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width, levels[i].height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, levels[i].texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(fx::Unit(fx::kRestingUnit));
  return texture;
}

namespace {
// The entry of the current context for path and signature with one more
// reference, or null when none is shared yet.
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
}  // namespace

LogoEntry* AddLogo(const std::string& path, int64_t signature, const LogoImage& image) {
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
  entry->texture = UploadLogoTexture(image);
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

void ReleaseLogo(LogoEntry* entry) {
  if (!entry) return;
  std::unique_ptr<LogoEntry> last;
  {
    LogoList& list = List();
    std::lock_guard<std::mutex> hold(list.lock);
    if (--entry->references > 0) return;
    auto it = std::find_if(list.entries.begin(), list.entries.end(),
                           [entry](const std::unique_ptr<LogoEntry>& e) { return e.get() == entry; });
    if (it == list.entries.end()) return;
    last = std::move(*it);
    list.entries.erase(it);
  }
  // Deleting the texture happens outside the lock, with its context current.
}

size_t LogoListSize() {
  LogoList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  return list.entries.size();
}

}  // namespace brand
