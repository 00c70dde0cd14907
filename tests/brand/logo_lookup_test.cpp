// Finding the logo: the cleaning of the Logo text, the per-user folder list
// from the platform's own calls, the name order of the folder search, the
// file signature and the bounded read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brand/assets/logo_file.h"
#include "logo_fixtures.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using brandtest::Utf8;

namespace {

// Before any test asks for the folder list.
const brandtest::PerUserFixture& Folders() {
  static brandtest::PerUserFixture fixture;
  return fixture;
}
const bool kFoldersReady = (Folders(), true);

std::string Sep() { return std::string(1, platform::PathSeparator()); }

TEST(LogoValue, CleaningStripsQuotesNewlinesAndTheFilePrefix) {
  struct Case {
    const char* raw;
    const char* cleaned;
  };
  const Case cases[] = {
      {"\"file:///home/vj/logo.png\"\n", "/home/vj/logo.png"},
      {"  'C:\\Shows\\my logo.png' \r\n", "C:\\Shows\\my logo.png"},
      {"file://C:/a.png", "C:/a.png"},
      {"\"'\" \n", ""},
      {"\"file://\"", ""},
      {"a\"b.png", "a\"b.png"},          // inner quotes are part of the name
      {"\nlogo.png", "\nlogo.png"},      // only trailing newlines are junk
      {"FILE://x.png", "FILE://x.png"},  // the prefix is matched exactly
      {"file://file://x", "file://x"},   // and removed once
  };
  for (const Case& c : cases) EXPECT_EQ(brand::CleanLogoValue(c.raw), c.cleaned) << c.raw;
}

TEST(PerUserFolders, DocumentsFirstThenOneDriveUserProfileAndPublic) {
  ASSERT_TRUE(kFoldersReady);
  const auto& f = Folders();
  const std::string documents = platform::DocumentsFolder();
  ASSERT_FALSE(documents.empty());
#if !defined(_WIN32)
  EXPECT_EQ(documents, Utf8(f.documents));
#endif
  const std::vector<std::string> expected = {
      platform::MakePerUserFolders(documents).front(),
      Utf8(f.oneDrive) + Sep() + "Documents" + Sep() + "OstrelFX" + Sep(),
      Utf8(f.userProfile) + Sep() + "Documents" + Sep() + "OstrelFX" + Sep(),
      Utf8(f.publicFolder) + Sep() + "Documents" + Sep() + "OstrelFX" + Sep(),
  };
  EXPECT_EQ(expected[0], documents + Sep() + "OstrelFX" + Sep());
  EXPECT_EQ(platform::PerUserFolders(), expected);
  // Built once: a later change of the variables does not move the folders.
  brandtest::SetEnvVar("PUBLIC", Utf8(f.tree.Root() / "elsewhere"));
  EXPECT_EQ(platform::PerUserFolders(), expected);
  brandtest::SetEnvVar("PUBLIC", Utf8(f.publicFolder));
  // Without a Documents folder the variables alone make the list.
  EXPECT_EQ(platform::MakePerUserFolders(""), std::vector<std::string>(expected.begin() + 1, expected.end()));
}

TEST(LogoSearch, FoldersInOrderThenNamesInOrder) {
  brandtest::TempTree tree("search");
  const fs::path a = tree.Root() / "a", b = tree.Root() / "b", c = tree.Root() / "c";
  const std::vector<std::string> folders = {Utf8(a) + Sep(), Utf8(b) + Sep(), Utf8(c) + Sep()};
  fs::create_directories(a);
  brandtest::WriteBytes(b / "logo.jpeg", {1});
  brandtest::WriteBytes(b / "logo.jpg", {1});
  brandtest::WriteBytes(c / "logo.png", {1});
  // a is empty; in b "logo.jpg" comes before "logo.jpeg"; c is never reached.
  EXPECT_EQ(brand::FindLogoInFolders(folders), folders[1] + "logo.jpg");
  // Other picture types are not looked for.
  brandtest::WriteBytes(a / "logo.gif", {1});
  brandtest::WriteBytes(a / "logo.bmp", {1});
  EXPECT_EQ(brand::FindLogoInFolders(folders), folders[1] + "logo.jpg");
  brandtest::WriteBytes(a / "LOGO.png", {1});
  EXPECT_EQ(fs::path(brand::FindLogoInFolders(folders)).parent_path(), fs::path(folders[0]).parent_path());
  EXPECT_EQ(brand::FindLogoInFolders({}), "");
}

TEST(LogoSignature, FollowsModificationTimeAndSizeAndIsZeroWhenMissing) {
  brandtest::TempTree tree("signature");
  const fs::path file = tree.Root() / fs::u8path(u8"l\u00f6go \u00fc.png");  // a wide-only name on Windows
  const std::string path = Utf8(file);
  EXPECT_EQ(brand::LogoSignature(path), 0);
  EXPECT_EQ(brand::LogoSignature(""), 0);
  brandtest::WriteBytes(file, std::vector<uint8_t>(10, 7));
  brandtest::SetModifiedSeconds(file, 1700000000);
  ASSERT_EQ(brandtest::ModifiedSeconds(file), 1700000000);
  EXPECT_EQ(brand::LogoSignature(path), int64_t{1700000000} * 1000003 + 10 + 1);
  // Same size, newer file: a new signature.
  brandtest::WriteBytes(file, std::vector<uint8_t>(10, 9));
  brandtest::SetModifiedSeconds(file, 1700000005);
  EXPECT_EQ(brand::LogoSignature(path), int64_t{1700000005} * 1000003 + 10 + 1);
  fs::remove(file);
  EXPECT_EQ(brand::LogoSignature(path), 0);
}

TEST(LogoRead, WholeFileWithinTheSizeLimitOnly) {
  brandtest::TempTree tree("read");
  std::vector<uint8_t> bytes;
  const fs::path small = tree.Root() / fs::u8path(u8"\u00e9t\u00e9.png");
  brandtest::WriteBytes(small, {1, 2, 3});
  EXPECT_TRUE(brand::ReadLogoFile(Utf8(small), &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

  const fs::path empty = tree.Root() / "empty.png";
  brandtest::WriteBytes(empty, {});
  EXPECT_FALSE(brand::ReadLogoFile(Utf8(empty), &bytes));
  EXPECT_TRUE(bytes.empty());

  const fs::path oversized = tree.Root() / "oversized.png";
  { std::ofstream make(oversized, std::ios::binary); }
  fs::resize_file(oversized, static_cast<uintmax_t>(brand::kMaxLogoFileBytes) + 1);  // sparse
  EXPECT_FALSE(brand::ReadLogoFile(Utf8(oversized), &bytes));
  EXPECT_FALSE(brand::ReadLogoFile(Utf8(tree.Root() / "missing.png"), &bytes));
  EXPECT_FALSE(brand::ReadLogoFile(Utf8(tree.Root()), &bytes));  // a folder
}

TEST(Utf8ToUtf16, ValidUtf8AndAByteFallbackForInvalidText) {
  EXPECT_EQ(platform::Utf8ToUtf16(""), u"");
  EXPECT_EQ(platform::Utf8ToUtf16(u8"Gr\u00fc\u00dfe \u65e5"), u"Gr\u00fc\u00dfe \u65e5");
  EXPECT_EQ(platform::Utf8ToUtf16(u8"x\U0001F600"), u"x\U0001F600");  // a surrogate pair
  // Invalid UTF-8 is read in the ANSI code page (Latin-1 on POSIX; Wine's
  // default 1252 agrees on these bytes).
  EXPECT_EQ(platform::Utf8ToUtf16("a\xe9z"), u"a\u00e9z");
}

}  // namespace
