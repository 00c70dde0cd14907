// A logo texture filled a slice at a time, so that no frame uploads a whole
// large logo (a 2048-texel logo with its levels is about 17 MB). Making the
// texture is the slow part on a software renderer, about 10 ms clearing
// fresh memory in one call; a re-saved logo of the same size avoids it by
// filling the previous one, and a frame that makes one fills no rows. The levels are made on the
// worker (LoadLogoImage), or here at the start when the image has none.
// Once done the texture holds exactly what one whole upload would, with the
// same state (UploadLogoTexture in logo_list.h is this with no budget).
//
// Threads: the GL thread that made it, its context current.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "brand/assets/logo_image.h"
#include "gl/objects.h"

namespace brand {

// Bytes a frame uploads of a logo being filled (0.1 ms of llvmpipe into a
// texture already made, measured on a loaded machine).
inline constexpr size_t kLogoUploadBytesPerFrame = size_t(2) << 20;

class LogoUpload {
 public:
  // reuse: a texture whose levels have this image's sizes (the logo shown
  // before, of the same size), filled again instead of made: a software
  // renderer clears a new 17 MB texture for about 10 ms.
  explicit LogoUpload(std::shared_ptr<const LogoImage> image, ovgl::Texture reuse = {});
  LogoUpload(const LogoUpload&) = delete;
  LogoUpload& operator=(const LogoUpload&) = delete;

  // Uploads further rows, at most budgetBytes of them; true when every
  // level is complete. Makes the texture on the first call unless one is
  // reused, its storage counted against that call's budget: a texture
  // larger than the budget is made in a call that uploads no row. Any
  // other call uploads at least one. Binds only on the logo's unit: leaves
  // 0 bound there and fx::kRestingUnit active, unpack state as it was.
  bool Continue(size_t budgetBytes);
  bool Done() const { return level_ > static_cast<int>(Levels().size()); }
  // Bytes of rows uploaded so far.
  size_t Uploaded() const { return uploaded_; }

  const LogoImage& Image() const { return *image_; }
  // The finished texture; empty before Done.
  ovgl::Texture Take();
  // Forgets the texture without deleting it: for an owner that goes
  // without its GL context.
  void Abandon() { texture_.Release(); }

 private:
  // Makes the texture with every level's storage; returns its bytes.
  size_t Allocate();
  const std::vector<LogoLevel>& Levels() const { return made_.empty() ? image_->levels : made_; }
  int LevelWidth(int level) const;
  int LevelHeight(int level) const;
  const uint8_t* LevelTexels(int level) const;

  std::shared_ptr<const LogoImage> image_;
  std::vector<LogoLevel> made_;                 // levels made here when the image has none
  ovgl::Texture texture_;
  int level_ = 0, row_ = 0;                     // the next row to upload
  size_t uploaded_ = 0;
};

}  // namespace brand
