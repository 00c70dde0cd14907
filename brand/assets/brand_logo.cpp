#include "brand/assets/brand_logo.h"

#include <utility>

#include "brand/assets/logo_file.h"

namespace brand {

BrandLogo::~BrandLogo() {
  if (pending_) pending_->Cancel();
}

void BrandLogo::RefreshLogo(const std::string& logoValue, double nowSeconds) {
  const std::string value = CleanLogoValue(logoValue);
  const bool valueChanged = value != lastValue_;
  // A look-up for an older value is dropped, finished or not.
  if (!valueChanged) TakeFinishedLookUp();
  if (!valueChanged && (pending_ || (held_ && nowSeconds < nextCheck_))) return;

  if (pending_) pending_->Cancel();
  pending_.reset();
  auto request = std::make_shared<LogoRequest>(value, held_ != nullptr, loadedPath_, loadedSignature_);
  // A full queue: the value stays "changed" and the next frame asks again.
  if (!PostLogoRequest(request)) return;
  pending_ = std::move(request);
  lastValue_ = value;
  nextCheck_ = nowSeconds + kLogoCheckInterval;
  if (!waitForLookUps_) return;
  pending_->WaitDone();
  TakeFinishedLookUp();
}

void BrandLogo::TakeFinishedLookUp() {
  if (!pending_ || !pending_->Done()) return;
  const std::shared_ptr<LogoRequest> finished = std::move(pending_);
  const LogoLookup& found = finished->Result();
  if ((held_ && !found.changed) || !found.image) return;
  loadedPath_ = found.path;
  loadedSignature_ = found.signature;
  ReleaseLogo(held_);
  held_ = AddLogo(found.path, found.signature, *found.image);
  loaded_ = held_->loaded;
  aspect_ = held_->aspect;
  textureHeight_ = held_->textureHeight;
}

void BrandLogo::Release() {
  if (pending_) pending_->Cancel();
  pending_.reset();
  ReleaseLogo(held_);
  held_ = nullptr;
  loaded_ = false;
  loadedPath_.clear();
  loadedSignature_ = -1;
  nextCheck_ = 0.0;
}

}  // namespace brand
