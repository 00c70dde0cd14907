// One effect instance's hold on the logo: which Logo value and file it last
// looked at, when to look again, and the shared entry it shows. RefreshLogo
// runs once per frame on the instance's GL thread.
#pragma once
#include <cstdint>
#include <string>

#include "brand/assets/logo_list.h"

namespace brand {

// Seconds between look-ups when the Logo value has not changed.
inline constexpr double kLogoCheckInterval = 2.0;

class BrandLogo {
 public:
  BrandLogo() = default;
  BrandLogo(const BrandLogo&) = delete;
  BrandLogo& operator=(const BrandLogo&) = delete;
  // GL objects are freed only by Release() on the GL thread; an instance
  // destroyed without it leaves its reference in the shared list.
  ~BrandLogo() = default;

  // logoValue: the Logo parameter's text as the host gave it; nowSeconds: a
  // monotonic clock. Looks up the file when the cleaned value changed, when
  // nothing is held, or every kLogoCheckInterval; swaps the held entry when
  // the path or the file signature differs.
  void RefreshLogo(const std::string& logoValue, double nowSeconds);

  // Releases the held entry and forgets the look-up, so the next refresh
  // looks again at once.
  void Release();

  bool Loaded() const { return loaded_; }
  float Aspect() const { return aspect_; }
  int32_t TextureHeight() const { return textureHeight_; }
  GLuint Texture() const { return held_ ? held_->texture.Get() : 0; }
  const LogoEntry* Held() const { return held_; }
  const std::string& LoadedPath() const { return loadedPath_; }
  int64_t LoadedSignature() const { return loadedSignature_; }

 private:
  LogoEntry* held_ = nullptr;
  bool loaded_ = false;
  float aspect_ = 1.0f;
  int32_t textureHeight_ = 1;
  std::string lastValue_;
  std::string loadedPath_;
  int64_t loadedSignature_ = -1;
  double nextCheck_ = 0.0;
};

}  // namespace brand
