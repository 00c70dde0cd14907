#include "logo_fixtures.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace brandtest {

std::vector<uint8_t> SolidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
  return px;
}

std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(sink, &out, w, h, 4, rgba.data(), w * 4)) throw std::runtime_error("png encode");
  return out;
}

std::vector<uint8_t> SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return EncodePng(w, h, SolidRgba(w, h, r, g, b, a));
}

std::vector<uint8_t> PaddedPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, size_t totalBytes) {
  std::vector<uint8_t> png = SolidPng(w, h, r, g, b, a);
  if (png.size() + 12 > totalBytes) throw std::runtime_error("padding target too small");
  const uint32_t n = static_cast<uint32_t>(totalBytes - png.size() - 12);
  std::vector<uint8_t> chunk = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 'o', 'v', 'P', 'd'};
  chunk.resize(chunk.size() + n + 4, 0);  // data and a CRC the decoder does not check
  png.insert(png.end() - 12, chunk.begin(), chunk.end());  // before IEND
  return png;
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// file_time_type's epoch differs between libraries; go through "now" on
// both clocks so the result is seconds since the Unix epoch. The time set is
// half a second past the whole second, so the small skew between the two
// "now" readings never moves the second a stat reports.
void SetModifiedSeconds(const fs::path& file, int64_t secondsSinceEpoch) {
  const auto sysNow = std::chrono::system_clock::now();
  const auto fileNow = fs::file_time_type::clock::now();
  const auto target = std::chrono::system_clock::time_point(std::chrono::seconds(secondsSinceEpoch)) +
                      std::chrono::milliseconds(500);
  fs::last_write_time(file, fileNow + std::chrono::duration_cast<fs::file_time_type::duration>(target - sysNow));
}

int64_t ModifiedSeconds(const fs::path& file) {
  const auto sysNow = std::chrono::system_clock::now();
  const auto fileNow = fs::file_time_type::clock::now();
  const auto sys = sysNow + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                fs::last_write_time(file) - fileNow);
  return std::chrono::floor<std::chrono::seconds>(sys.time_since_epoch()).count();
}

void SetEnvVar(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

std::string Utf8(const fs::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path FromUtf8(const std::string& utf8) { return fs::u8path(utf8); }

TempTree::TempTree(const std::string& tag) {
#if defined(_WIN32)
  const long pid = _getpid();
#else
  const long pid = static_cast<long>(getpid());
#endif
  std::random_device seed;
  root_ = fs::temp_directory_path() /
          ("ov-brand-" + tag + "-" + std::to_string(pid) + "-" + std::to_string(seed() % 1000000));
  fs::create_directories(root_);
}

TempTree::~TempTree() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

PerUserFixture::PerUserFixture() {
  documents = tree.Root() / "docs";
  oneDrive = tree.Root() / "onedrive";
  userProfile = tree.Root() / "profile";
  publicFolder = tree.Root() / "public";
#if !defined(_WIN32)
  SetEnvVar("XDG_DOCUMENTS_DIR", Utf8(documents));
#endif
  SetEnvVar("OneDrive", Utf8(oneDrive));
  SetEnvVar("USERPROFILE", Utf8(userProfile));
  SetEnvVar("PUBLIC", Utf8(publicFolder));
  Clear();
}

fs::path PerUserFixture::OneDriveBrand() const { return oneDrive / "Documents" / "OstrelFX"; }
fs::path PerUserFixture::ProfileBrand() const { return userProfile / "Documents" / "OstrelFX"; }
fs::path PerUserFixture::PublicBrand() const { return publicFolder / "Documents" / "OstrelFX"; }
fs::path PerUserFixture::DocumentsBrand() const { return documents / "OstrelFX"; }

void PerUserFixture::Clear() const {
  for (const fs::path& folder : {DocumentsBrand(), OneDriveBrand(), ProfileBrand(), PublicBrand()}) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
  }
}

}  // namespace brandtest
