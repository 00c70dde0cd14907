// Pictures in and out of the host: decoding PNG, JPEG and BMP files (stb_image),
// listing a folder's pictures, scaling, premultiplying for upload, and
// writing PNG with straight alpha. Rows are top first throughout; the GL
// side flips them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace visagrid {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, top row first
};

// Decodes a UTF-8 path into 8-bit RGBA (straight alpha); false with a message
// when the file cannot be read or decoded.
bool LoadPicture(const std::string& path, Picture* picture, std::string* error);

// The pictures of a folder (png, jpg, jpeg, bmp; any case) in name order,
// as full paths. Empty when there are none or the folder cannot be read.
std::vector<std::string> ListPictures(const std::string& folder);

// Colour times alpha, rounded.
void Premultiply(Picture* picture);

// Resamples (premultiplied data, so colours do not bleed from transparent
// pixels) to the given size; the same picture when the size already matches.
Picture Scaled(const Picture& picture, int width, int height);

// Writes premultiplied RGBA, top row first, as a straight-alpha PNG; false
// with a message on failure.
bool WritePremultipliedPng(const std::string& path, const Picture& premultiplied, std::string* error);

}  // namespace visagrid
