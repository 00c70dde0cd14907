#include "brand/assets/logo_request.h"

#include <utility>

#include "brand/assets/logo_file.h"
#include "platform/platform.h"

namespace brand {

namespace {
// Requests are one per instance at a time; a full queue means many instances.
constexpr size_t kQueuedRequests = 32;

// The picture of a file version, decoded again only when no look-up still
// holds the last one decoded: layers that show one logo ask for it in the
// same frame, and their look-ups run one after another. Logo worker only.
std::shared_ptr<const LogoImage> DecodedLogo(const std::string& path, int64_t signature) {
  static std::string lastPath;
  static int64_t lastSignature = 0;
  static std::weak_ptr<const LogoImage> last;
  if (path == lastPath && signature == lastSignature)
    if (std::shared_ptr<const LogoImage> held = last.lock()) return held;
  auto image = std::make_shared<const LogoImage>(LoadLogoImage(path, signature));
  lastPath = path;
  lastSignature = signature;
  last = image;
  return image;
}
}  // namespace

LogoRequest::LogoRequest(std::string value, bool shown, std::string shownPath, int64_t shownSignature)
    : value_(std::move(value)), shown_(shown), shownPath_(std::move(shownPath)), shownSignature_(shownSignature) {}

void LogoRequest::Run() {
  if (!Cancelled()) {
    result_.path = value_.empty() ? FindLogoInFolders(platform::PerUserFolders()) : value_;
    result_.signature = LogoSignature(result_.path);
    result_.changed = !shown_ || result_.path != shownPath_ || result_.signature != shownSignature_;
    if (result_.changed) result_.image = DecodedLogo(result_.path, result_.signature);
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
