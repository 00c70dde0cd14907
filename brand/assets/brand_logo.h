// One effect instance's hold on the logo: which Logo value and file it last
// looked at, when to look again, the look-up in flight on the logo worker
// and the shared entry it shows. RefreshLogo runs once per frame on the
// instance's GL thread and never waits for a file: the stat, read and decode
// happen on the worker, and until their result is picked up and uploaded (a
// slice a frame, LogoUpload) the previous logo, or none, keeps drawing. A newer Logo value supersedes
// the look-up in flight, whose result is then dropped.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "brand/assets/logo_list.h"
#include "brand/assets/logo_request.h"
#include "brand/assets/logo_upload.h"

namespace brand {

// Seconds between look-ups when the Logo value has not changed.
inline constexpr double kLogoCheckInterval = 2.0;

class BrandLogo {
 public:
  BrandLogo() = default;
  BrandLogo(const BrandLogo&) = delete;
  BrandLogo& operator=(const BrandLogo&) = delete;
  // GL objects (the held entry's share, an upload in progress and the
  // previous texture kept for reuse) are freed only by Release() on the GL
  // thread; an instance
  // destroyed without it leaves its reference in the shared list. The last
  // instance to go joins the logo worker, after the look-up it runs.
  ~BrandLogo();

  // logoValue: the Logo parameter's text as the host gave it; nowSeconds: a
  // monotonic clock. When the cleaned value changed, drops the look-up in
  // flight and asks for a new one. Otherwise takes a finished look-up
  // (swapping the held entry when the path or the file signature differs),
  // then asks for a new one when nothing is held or every
  // kLogoCheckInterval, if none is in flight.
  void RefreshLogo(const std::string& logoValue, double nowSeconds);

  // Releases the held entry and forgets the look-up (the one in flight is
  // dropped), so the next refresh looks again at once.
  void Release();

  // Synchronous test mode: each look-up asked for is waited for, taken and
  // uploaded whole in the same frame, so renders do not depend on the
  // worker's speed.
  void SetWaitForLookUps(bool wait) { waitForLookUps_ = wait; }

  // A look-up is with the worker.
  bool Waiting() const { return pending_ != nullptr; }
  // A new picture is being uploaded; the held one draws meanwhile.
  bool Uploading() const { return upload_ != nullptr; }

  bool Loaded() const { return loaded_; }
  float Aspect() const { return aspect_; }
  int32_t TextureHeight() const { return textureHeight_; }
  GLuint Texture() const { return held_ ? held_->texture.Get() : 0; }
  const LogoEntry* Held() const { return held_; }
  const std::string& LoadedPath() const { return loadedPath_; }
  int64_t LoadedSignature() const { return loadedSignature_; }

 private:
  void TakeFinishedLookUp();
  void ContinueUpload();
  void Show(LogoEntry* entry, const std::string& path, int64_t signature);

  platform::BackgroundQueue::Use worker_{LogoWorker()};
  std::shared_ptr<LogoRequest> pending_;
  bool waitForLookUps_ = false;
  std::unique_ptr<LogoUpload> upload_;
  std::string uploadPath_;
  int64_t uploadSignature_ = -1;
  LogoEntry* held_ = nullptr;
  int heldWidth_ = 0, heldHeight_ = 0;  // of the held texture when this instance uploaded it
  ovgl::Texture spare_;                 // the texture shown before, for a picture of its size
  int spareWidth_ = 0, spareHeight_ = 0;
  bool loaded_ = false;
  float aspect_ = 1.0f;
  int32_t textureHeight_ = 1;
  std::string lastValue_;
  std::string loadedPath_;
  int64_t loadedSignature_ = -1;
  double nextCheck_ = 0.0;
};

}  // namespace brand
