// The three stb_image calls the logo decoder makes. stb_image is compiled
// static inside stb_image_impl.cpp, with its allocations on the decode
// budget, so it can never clash with another copy linked into the module.
#pragma once
#include <cstdint>

namespace brand {

// stbi_info_from_memory: the size a header claims; false when no reader
// accepts the bytes.
bool StbInfo(const uint8_t* data, int length, int* width, int* height);
// stbi_load_from_memory with four channels requested; null on failure.
uint8_t* StbLoadRgba(const uint8_t* data, int length, int* width, int* height);
// stbi_image_free.
void StbFree(uint8_t* pixels);

}  // namespace brand
