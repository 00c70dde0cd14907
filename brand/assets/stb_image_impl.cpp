// stb_image from Debian's libstb-dev, limited to the logo formats, decoding
// from memory only, static to this file, with its allocations counted
// against the decode budget. Compiled without our warning set.
#include <cstddef>
#include <cstdint>

#include "brand/assets/decode_budget.h"
#include "brand/assets/stb_logo.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_MALLOC(size) brand::decode_memory::Allocate(size)
#define STBI_REALLOC(block, size) brand::decode_memory::Reallocate(block, size)
#define STBI_FREE(block) brand::decode_memory::Free(block)
#include <stb/stb_image.h>

namespace brand {

bool StbInfo(const uint8_t* data, int length, int* width, int* height) {
  int channels = 0;
  return stbi_info_from_memory(data, length, width, height, &channels) != 0;
}

uint8_t* StbLoadRgba(const uint8_t* data, int length, int* width, int* height) {
  int channels = 0;
  return stbi_load_from_memory(data, length, width, height, &channels, 4);
}

void StbFree(uint8_t* pixels) { stbi_image_free(pixels); }

}  // namespace brand
