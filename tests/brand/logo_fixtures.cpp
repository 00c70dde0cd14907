/*
 * Builds PNG images in memory, writes files with chosen modification times, and gives the brand
 * tests throwaway folders to search. Pixels pass from SolidRgba through EncodePng, and PaddedPng
 * grows the result to an exact byte count. PerUserFixture points the per-user environment
 * variables into its own TempTree, so tests use these folders instead of the real ones. Most
 * failed steps throw, whereas reading a time reports -1 and removing folders ignores errors.
 */
#include "logo_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <sys/stat.h>
#include <sys/types.h>
#if defined(_WIN32)
#include <process.h>
#include <sys/utime.h>
#else
#include <unistd.h>
#include <utime.h>
#endif

namespace fs = std::filesystem;

namespace brandtest {

std::vector<uint8_t> SolidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // The cast comes first so that the product is computed in size_t and not in int.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
  return px;
}

std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  // The lambda captures nothing because stb takes a plain function pointer, so the vector travels
  // through the context argument. Appending also handles output that arrives in several pieces.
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
  // A PNG chunk costs 12 bytes besides its data: length, type and CRC, 4 each. A 100-byte image
  // padded to 200 therefore gets n = 88, and an exact fit gives an empty chunk.
  if (png.size() + 12 > totalBytes) throw std::runtime_error("padding target too small");
  const uint32_t n = static_cast<uint32_t>(totalBytes - png.size() - 12);
  // The length is big-endian as PNG requires, and the lower-case first letter of the type marks
  // the chunk as one a decoder may skip.
  std::vector<uint8_t> chunk = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 'o', 'v', 'P', 'd'};
  chunk.resize(chunk.size() + n + 4, 0);  // data and a CRC the decoder does not check
  // IEND has no data and is therefore exactly the last 12 bytes.
  png.insert(png.end() - 12, chunk.begin(), chunk.end());  // before IEND
  return png;
}

// Creates missing parent folders and replaces an existing file.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The C runtime's own calls, in seconds since the Unix epoch: the
// file_time_type clock of std::filesystem is not reliably convertible under
// every runtime.
void SetModifiedSeconds(const fs::path& file, int64_t secondsSinceEpoch) {
#if defined(_WIN32)
  // Access and modification time are both set to the same value.
  __utimbuf64 times{secondsSinceEpoch, secondsSinceEpoch};
  const bool ok = _wutime64(file.wstring().c_str(), &times) == 0;
#else
  const struct utimbuf times{static_cast<time_t>(secondsSinceEpoch), static_cast<time_t>(secondsSinceEpoch)};
  const bool ok = utime(file.c_str(), &times) == 0;
#endif
  if (!ok) throw std::runtime_error("cannot set the time of " + file.string());
}

// A file that is missing or cannot be queried gives -1 instead of an exception.
int64_t ModifiedSeconds(const fs::path& file) {
#if defined(_WIN32)
  struct _stat64 s;
  if (_wstat64(file.wstring().c_str(), &s) != 0) return -1;
#else
  struct stat s;
  if (stat(file.c_str(), &s) != 0) return -1;
#endif
  return static_cast<int64_t>(s.st_mtime);
}

void SetEnvVar(const char* name, const std::string& value) {
#if defined(_WIN32)
  // On Windows an empty value removes the variable, while setenv below keeps it with an empty
  // value.
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

std::string Utf8(const fs::path& path) {
  const auto u8 = path.u8string();
  // Copying by iterators works whether u8string returns std::string, as in C++17, or
  // std::u8string, as in C++20.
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
  // The process id separates test programs running at once, and the random part separates trees
  // within one process.
  root_ = fs::temp_directory_path() /
          ("ov-brand-" + tag + "-" + std::to_string(pid) + "-" + std::to_string(seed() % 1000000));
  fs::create_directories(root_);
}

TempTree::~TempTree() {
  // The error_code overload reports failures without throwing, so a file still in use does not end
  // the program from a destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// The variables change for the whole process, so two fixtures alive at once would redirect each
// other's lookups. Clear runs last because it needs all four paths.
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

// Leaves the four brand folders present but empty. Removal errors are ignored, but a folder that
// cannot be created throws.
void PerUserFixture::Clear() const {
  for (const fs::path& folder : {DocumentsBrand(), OneDriveBrand(), ProfileBrand(), PublicBrand()}) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
  }
}

}  // namespace brandtest
