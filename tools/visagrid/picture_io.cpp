/*
 * Decodes image files to RGBA, converts between straight and premultiplied alpha, resizes, and
 * encodes PNG. LoadPicture fills a Picture with straight alpha, Premultiply changes it in place,
 * Scaled returns a separate one, and WritePremultipliedPng divides the alpha out of its own copy
 * before encoding. A Picture does not record which alpha form it holds, so callers must keep track
 * of the order themselves.
 */
#include "tools/visagrid/picture_io.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include "platform/platform.h"

namespace visagrid {
namespace {

// Handed to ReadFile as the limit; 512 MiB is 536870912 bytes, which still fits the int length
// stb_image takes.
constexpr int64_t kMaxPictureFileBytes = int64_t{512} << 20;
constexpr int kMaxSide = 16384;

std::string LowerExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot + 1);
  // tolower is undefined for negative values, so bytes of a UTF-8 name pass through unsigned char
  // first.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = platform::OpenFile(path, "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so the file is closed even after a short write; it also flushes, so a write
  // error may show up only here.
  return std::fclose(file) == 0 && ok;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool LoadPicture(const std::string& path, Picture* picture, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadFile(path, kMaxPictureFileBytes, &bytes)) {
    *error = "cannot read picture " + path;
    return false;
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) {
    *error = "cannot decode picture " + path + ": " + stbi_failure_reason();
    return false;
  }
  // The size is known only after decoding here, so this path has pixels to free. The picture is
  // filled below every check and keeps its old contents on failure.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    stbi_image_free(pixels);
    *error = "picture " + path + " is larger than " + std::to_string(kMaxSide) + " pixels a side";
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

std::vector<std::string> ListPictures(const std::string& folder) {
  std::vector<platform::FolderEntry> entries;
  std::vector<std::string> paths;
  if (!platform::ListFolder(folder, 100000, &entries)) return paths;
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    std::string ext = LowerExtension(entry.name);
    if (!entry.isDirectory && (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp"))
      names.push_back(entry.name);
  }
  // Byte order, not numeric: "10.png" comes before "2.png".
  std::sort(names.begin(), names.end());
  for (const auto& name : names) paths.push_back(platform::JoinPath(folder, name));
  return paths;
}

void Premultiply(Picture* picture) {
  for (size_t i = 0; i + 3 < picture->rgba.size(); i += 4) {
    unsigned alpha = picture->rgba[i + 3];
    // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. A second run would
    // multiply by alpha again.
    for (size_t c = 0; c < 3; ++c) picture->rgba[i + c] = static_cast<uint8_t>((picture->rgba[i + c] * alpha + 127) / 255);
  }
}

Picture Scaled(const Picture& picture, int width, int height) {
  if (picture.width == width && picture.height == height) return picture;
  Picture out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  stbir_resize_uint8(picture.rgba.data(), picture.width, picture.height, 0, out.rgba.data(), width, height, 0, 4);
  return out;
}

bool WritePremultipliedPng(const std::string& path, const Picture& premultiplied, std::string* error) {
  std::vector<uint8_t> straight = premultiplied.rgba;
  for (size_t i = 0; i + 3 < straight.size(); i += 4) {
    unsigned alpha = straight[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      // Reverses Premultiply up to rounding: 100 at alpha 128 gives 25564 / 128 = 199, not the
      // original 200. Alpha 0 is split off to avoid dividing by zero.
      unsigned value = alpha == 0 ? 0u : (straight[i + c] * 255u + alpha / 2) / alpha;
      // Colour above its alpha overshoots a byte: 200 at alpha 100 gives 510, held at 255.
      straight[i + c] = static_cast<uint8_t>(std::min(value, 255u));
    }
  }
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(&AppendBytes, &png, premultiplied.width, premultiplied.height, 4, straight.data(),
                              premultiplied.width * 4)) {
    *error = "cannot encode " + path;
    return false;
  }
  if (!WriteWholeFile(path, png)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace visagrid
