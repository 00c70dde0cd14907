// See photos.h. The one place of the detector tests that compiles stb_image.
#include "photos.h"

#include <fstream>
#include <nlohmann/json.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ov::detector::testing {

// Decodes picture files to RGB bytes and turns the marked faces of faces.json into Photo records.
// LoadMarkedPhotos only builds each picture's path and opens no picture, so a missing one first
// shows when a caller passes that path to LoadRgb. Failures come back as false or as an empty list
// with a message.
bool LoadRgb(const std::string& path, std::vector<unsigned char>* rgb, int* w, int* h) {
  int n = 0;
  unsigned char* p = stbi_load(path.c_str(), w, h, &n, 3);
  if (!p) return false;
  rgb->assign(p, p + size_t(*w) * size_t(*h) * 3);
  stbi_image_free(p);
  return true;
}

std::vector<Photo> LoadMarkedPhotos(std::string* error) {
  std::ifstream f(std::string(OV_SOURCE_DIR) + "/tests/data/faces.json");
  if (!f) {
    *error = "cannot open tests/data/faces.json";
    return {};
  }
  std::vector<Photo> photos;
  // at(), get() and parse() throw on a missing key, a wrong type or bad syntax, so one faulty
  // entry discards the whole list.
  try {
    nlohmann::json j = nlohmann::json::parse(f);
    for (const auto& p : j.at("photos")) {
      Photo photo;
      photo.name = p.at("file").get<std::string>();
      const std::string source = p.at("source").get<std::string>();
      photo.path = (source == "testdata" ? std::string(OV_TEST_DATA)
                                         : std::string(OV_NODE_MODULES) + "/@vladmandic/face-api/demo") +
                   "/" + photo.name;
      for (const char* key : {"faces", "ignore"}) {
        if (!p.contains(key)) continue;
        for (const auto& face : p.at(key)) {
          // Zeroed first, because an ignored face has no eyes read and keeps 0 there.
          MarkedFace m{};
          m.ignore = std::string(key) == "ignore";
          for (int i = 0; i < 4; ++i) m.box[i] = face.at("box").at(size_t(i)).get<float>();
          // Eyes are two nested x, y pairs: i = 2 reads at(1).at(0), the second eye's x.
          if (!m.ignore)
            for (int i = 0; i < 4; ++i)
              m.eyes[i] = face.at("eyes").at(size_t(i / 2)).at(size_t(i % 2)).get<float>();
          photo.faces.push_back(m);
        }
      }
      photos.push_back(photo);
    }
  } catch (const std::exception& e) {
    *error = e.what();
    return {};
  }
  return photos;
}

}  // namespace ov::detector::testing
