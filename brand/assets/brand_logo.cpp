#include "brand/assets/brand_logo.h"

#include <cstdint>
#include <utility>

#include "brand/assets/logo_file.h"

namespace brand {

BrandLogo::~BrandLogo() {
  if (pending_) pending_->Cancel();
  if (upload_) upload_->Abandon();
  spare_.Release();
}

void BrandLogo::RefreshLogo(const std::string& logoValue, double nowSeconds) {
  const std::string value = CleanLogoValue(logoValue);
  const bool valueChanged = value != lastValue_;
  // A look-up for an older value is dropped, finished or not.
  if (!valueChanged) TakeFinishedLookUp();
  if (valueChanged) upload_.reset();
  ContinueUpload();
  if (!valueChanged && (pending_ || ((held_ || upload_) && nowSeconds < nextCheck_))) return;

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
  ContinueUpload();
}

void BrandLogo::TakeFinishedLookUp() {
  if (!pending_ || !pending_->Done()) return;
  const std::shared_ptr<LogoRequest> finished = std::move(pending_);
  const LogoLookup& found = finished->Result();
  if ((held_ && !found.changed) || !found.image) return;
  // A newer version supersedes the one being uploaded.
  upload_.reset();
  if (LogoEntry* shared = FindSharedLogo(found.path, found.signature)) {
    Show(shared, found.path, found.signature);
    return;
  }
  const bool spareFits = spare_ && spareWidth_ == found.image->width && spareHeight_ == found.image->height;
  upload_ = std::make_unique<LogoUpload>(found.image, spareFits ? std::move(spare_) : ovgl::Texture());
  uploadPath_ = found.path;
  uploadSignature_ = found.signature;
}

void BrandLogo::ContinueUpload() {
  if (!upload_ || !upload_->Continue(waitForLookUps_ ? SIZE_MAX : kLogoUploadBytesPerFrame)) return;
  const int width = upload_->Image().width, height = upload_->Image().height;
  LogoEntry* entry = AddUploadedLogo(uploadPath_, uploadSignature_, upload_->Image(), upload_->Take());
  upload_.reset();
  Show(entry, uploadPath_, uploadSignature_);
  heldWidth_ = width;
  heldHeight_ = height;
}

void BrandLogo::Show(LogoEntry* entry, const std::string& path, int64_t signature) {
  loadedPath_ = path;
  loadedSignature_ = signature;
  // The texture of a logo this instance alone showed is kept for the next
  // version of the same size (a logo saved again), the one before dropped.
  ovgl::Texture previous = ReleaseLogoKeepingTexture(held_);
  if (previous && heldWidth_ > 0) {
    spare_ = std::move(previous);
    spareWidth_ = heldWidth_;
    spareHeight_ = heldHeight_;
  }
  held_ = entry;
  heldWidth_ = heldHeight_ = 0;  // a shared entry's size is not known here
  loaded_ = held_->loaded;
  aspect_ = held_->aspect;
  textureHeight_ = held_->textureHeight;
}

void BrandLogo::Release() {
  if (pending_) pending_->Cancel();
  pending_.reset();
  upload_.reset();
  spare_.Reset();
  ReleaseLogo(held_);
  held_ = nullptr;
  heldWidth_ = heldHeight_ = 0;
  loaded_ = false;
  loadedPath_.clear();
  loadedSignature_ = -1;
  nextCheck_ = 0.0;
}

}  // namespace brand
