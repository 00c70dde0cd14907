// libFuzzer target for the logo decode path: any bytes a logo file may hold
// go through the header checks, the guards in front of stb_image (Huffman
// tables, PNG chunks, pixel data against file length, the JPEG scan model),
// stb_image, the shrink and the premultiply.
// A result must be either a real picture within the texture limits, with
// no colour above its alpha, or the one transparent fallback texel.
#include <cstddef>
#include <cstdint>

#include "brand/assets/logo_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const brand::LogoImage image = brand::DecodeLogo(data, size);
  const bool sized = image.width >= 1 && image.height >= 1 && image.width <= brand::kMaxLogoTexels &&
                     image.height <= brand::kMaxLogoTexels &&
                     image.texels.size() == static_cast<size_t>(image.width) * image.height * 4;
  if (!sized || !(image.aspect > 0.0f)) __builtin_trap();
  if (image.loaded != (image.status == brand::LogoStatus::Loaded)) __builtin_trap();
  if (!image.loaded) {
    if (image.width != 1 || image.height != 1 || image.aspect != 1.0f) __builtin_trap();
    for (uint8_t v : image.texels)
      if (v != 0) __builtin_trap();
    return 0;
  }
  for (size_t i = 0; i < image.texels.size(); i += 4) {
    const uint8_t a = image.texels[i + 3];
    if (image.texels[i] > a || image.texels[i + 1] > a || image.texels[i + 2] > a) __builtin_trap();
  }
  return 0;
}
