#include "brand/assets/logo_request.h"

#include <utility>

#include "brand/assets/logo_file.h"
#include "platform/platform.h"

namespace brand {

namespace {
// Requests are one per instance at a time; a full queue means many instances.
constexpr size_t kQueuedRequests = 32;
}  // namespace

LogoRequest::LogoRequest(std::string value, bool shown, std::string shownPath, int64_t shownSignature)
    : value_(std::move(value)), shown_(shown), shownPath_(std::move(shownPath)), shownSignature_(shownSignature) {}

void LogoRequest::Run() {
  if (!Cancelled()) {
    result_.path = value_.empty() ? FindLogoInFolders(platform::PerUserFolders()) : value_;
    result_.signature = LogoSignature(result_.path);
    result_.changed = !shown_ || result_.path != shownPath_ || result_.signature != shownSignature_;
    if (result_.changed) result_.image = LoadLogoImage(result_.path, result_.signature);
  }
  Finish();
}

platform::BackgroundQueue& LogoWorker() {
  // Never destroyed: its thread only runs while an instance holds a use.
  static platform::BackgroundQueue* worker = new platform::BackgroundQueue(kQueuedRequests);
  return *worker;
}

bool PostLogoRequest(const std::shared_ptr<LogoRequest>& request) {
  return LogoWorker().Post([request] { request->Run(); });
}

}  // namespace brand
