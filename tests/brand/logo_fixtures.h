// Fixtures of the brand tests: pictures encoded as real PNG files, a private
// folder tree standing in for the per-user folders, and environment
// variables set before the folder list is first built.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brandtest {

// A w x h straight-alpha RGBA picture filled with one colour.
std::vector<uint8_t> SolidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// PNG bytes of an RGBA picture (stb_image_write).
std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// A solid PNG padded with an ancillary chunk to exactly totalBytes, so that
// pictures of different colours can have the same file size.
std::vector<uint8_t> PaddedPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, size_t totalBytes);

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// Sets the modification time to a whole number of seconds since the epoch.
void SetModifiedSeconds(const std::filesystem::path& file, int64_t secondsSinceEpoch);
int64_t ModifiedSeconds(const std::filesystem::path& file);

void SetEnvVar(const char* name, const std::string& value);

// UTF-8 text of a path (what a user's parameter would hold).
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path FromUtf8(const std::string& utf8);

// A fresh folder under the system temp folder, removed with its contents.
class TempTree {
 public:
  explicit TempTree(const std::string& tag);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The stand-ins for the per-user folders: XDG_DOCUMENTS_DIR (POSIX only),
// OneDrive, USERPROFILE and PUBLIC point into one TempTree. Must be made
// before anything asks for the per-user folder list.
struct PerUserFixture {
  PerUserFixture();
  TempTree tree{"folders"};
  std::filesystem::path documents, oneDrive, userProfile, publicFolder;
  // The OstrelFX folder under each variable's Documents, created empty.
  std::filesystem::path OneDriveBrand() const;
  std::filesystem::path ProfileBrand() const;
  std::filesystem::path PublicBrand() const;
  std::filesystem::path DocumentsBrand() const;  // POSIX only: under XDG_DOCUMENTS_DIR
  // Empties every brand folder of the fixture.
  void Clear() const;
};

}  // namespace brandtest
