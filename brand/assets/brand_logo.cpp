#include "brand/assets/brand_logo.h"

#include "brand/assets/logo_file.h"
#include "platform/platform.h"

namespace brand {

void BrandLogo::RefreshLogo(const std::string& logoValue, double nowSeconds) {
  const std::string value = CleanLogoValue(logoValue);
  if (value == lastValue_ && held_ && nowSeconds < nextCheck_) return;
  lastValue_ = value;
  nextCheck_ = nowSeconds + kLogoCheckInterval;

  const std::string path = value.empty() ? FindLogoInFolders(platform::PerUserFolders()) : value;
  const int64_t signature = LogoSignature(path);
  if (held_ && path == loadedPath_ && signature == loadedSignature_) return;

  loadedPath_ = path;
  loadedSignature_ = signature;
  ReleaseLogo(held_);
  held_ = AcquireLogo(path, signature);
  loaded_ = held_->loaded;
  aspect_ = held_->aspect;
  textureHeight_ = held_->textureHeight;
}

void BrandLogo::Release() {
  ReleaseLogo(held_);
  held_ = nullptr;
  loaded_ = false;
  loadedPath_.clear();
  loadedSignature_ = -1;
  nextCheck_ = 0.0;
}

}  // namespace brand
