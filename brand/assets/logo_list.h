// The process-wide list of logo textures, shared by every instance that shows
// the same file (same path and signature) in the same GL context. One mutex
// guards the list; decoding and uploading happen outside it.
//
// Threads: any GL thread, with the context the entry is for current.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "brand/assets/logo_image.h"
#include "gl/objects.h"

namespace brand {

struct LogoEntry {
  void* context = nullptr;   // the GL context current when the texture was made
  std::string path;          // UTF-8; "" when none was found
  int64_t signature = 0;     // LogoSignature of path; 0 when it does not exist
  ovgl::Texture texture;     // RGBA8 mipmapped; 1 x 1 transparent when nothing loaded
  int32_t textureHeight = 1; // texels
  float aspect = 1.0f;       // source width / height
  bool loaded = false;       // a real picture was decoded
  LogoStatus status = LogoStatus::NoFile;
  int32_t references = 1;
};

// The shared entry when there is one, else a new entry of the current
// context made from image (already read and decoded, maybe on a worker) with
// one reference. Never null. A file that is there but refused is reported in
// the host log once per path and signature, with the reason.
LogoEntry* AddLogo(const std::string& path, int64_t signature, const LogoImage& image);

// The same with the texture already made from image (LogoUpload); the
// texture is dropped when an entry is shared by then.
LogoEntry* AddUploadedLogo(const std::string& path, int64_t signature, const LogoImage& image,
                           ovgl::Texture texture);

// The entry of the current context for path and signature with one more
// reference, or null when none is shared yet.
LogoEntry* FindSharedLogo(const std::string& path, int64_t signature);

// Drops one reference; the last one removes the entry and deletes its texture
// (the entry's context must be current). Null does nothing.
void ReleaseLogo(LogoEntry* entry);
// The same, handing the caller the texture of the entry it removed (empty
// when others still hold the entry).
ovgl::Texture ReleaseLogoKeepingTexture(LogoEntry* entry);

// Creates the logo texture from a decoded image in one call on the brand logo's unit
// (fx::MainUnits::kBrandLogo): RGBA8, unpack alignment 1 (restored), mipmaps
// (the image's levels, made here when it has none), trilinear minification,
// linear magnification, clamp to edge; leaves 0 bound there and
// fx::kRestingUnit active.
ovgl::Texture UploadLogoTexture(const LogoImage& image);

// Entries in the list now (tests).
size_t LogoListSize();

}  // namespace brand
