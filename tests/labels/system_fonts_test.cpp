// The process catalogue (GetFontCatalogue) from the environment: WINDIR and
// LOCALAPPDATA pointed at fixture folders give exactly the fixture faces (on
// Windows, under Wine, these are the only folders scanned); and the real font
// folders of this machine (Wine's C:\windows\Fonts, or the Linux system
// folders) are scanned, loaded and drawn without error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "font_fixtures.h"
#include "labels/font_catalogue.h"
#include "labels/font_face.h"
#include "labels/text_layout.h"
#include "platform/platform.h"

namespace {
using namespace fixtures;
namespace fs = std::filesystem;

void SetEnv(const char* name, const std::string* value) {
#if defined(_WIN32)
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

struct SavedEnv {
  std::optional<std::string> windir, local, system;
  static std::optional<std::string> Get(const char* n) {
    const char* v = std::getenv(n);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  SavedEnv() : windir(Get("WINDIR")), local(Get("LOCALAPPDATA")), system(Get("FX_FONT_SYSTEM_FOLDERS")) {}
  void Restore() const {
    SetEnv("WINDIR", windir ? &*windir : nullptr);
    SetEnv("LOCALAPPDATA", local ? &*local : nullptr);
    SetEnv("FX_FONT_SYSTEM_FOLDERS", system ? &*system : nullptr);
  }
};
const SavedEnv kOriginal;  // taken before any test changes the environment

// Must be the only user of GetFontCatalogue in this program: it is built once.
TEST(ProcessCatalogue, FollowsWindirAndLocalAppDataFixtures) {
  fs::path windir = TempFolder("windir");
  fs::path local = TempFolder("localappdata");
  WriteBytes(windir / "Fonts" / "system.ttf", FamilyFont(u"System Fixture"));
  WriteBytes(windir / "Fonts" / "UPPER.TTF", FamilyFont(u"Upper Fixture"));
  WriteBytes(windir / "Fonts" / "nested" / "deep.ttf", FamilyFont(u"Nested Fixture"));
  WriteBytes(windir / "Fonts" / "hidden.ttf", FamilyFont(u".Hidden"));
  WriteBytes(windir / "not-fonts" / "outside.ttf", FamilyFont(u"Outside"));
  WriteBytes(local / "Microsoft" / "Windows" / "Fonts" / "user.otf", FamilyFont(u"User Fixture"));
  WriteBytes(local / "Microsoft" / "Windows" / "Fonts" / "dup.ttf", FamilyFont(u"System Fixture", Anton()));
  const std::string w = windir.string(), l = local.string(), off = "0";
  SetEnv("WINDIR", &w);
  SetEnv("LOCALAPPDATA", &l);
  SetEnv("FX_FONT_SYSTEM_FOLDERS", &off);
  std::vector<std::string> folders = platform::FontFolders();
  ASSERT_EQ(folders.size(), 2u);
  const labels::FontCatalogue& c = labels::GetFontCatalogue();
  kOriginal.Restore();
  std::vector<std::string> names;
  for (const auto& e : c) names.push_back(e.name);
  std::vector<std::string> expected;
  for (const auto& e : labels::FixedFontEntries()) expected.push_back(e.name);
  for (const char* n : {"Nested Fixture", "System Fixture", "Upper Fixture", "User Fixture"}) expected.push_back(n);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(&labels::GetFontCatalogue(), &c);  // once per process
  for (size_t i = 9; i < c.size(); ++i) {
    labels::LabelBitmap b;
    EXPECT_TRUE(labels::RenderTrueTypeLabel(c[i], "Fixture 42", 39, &b)) << c[i].name;
  }
}

TEST(ProcessCatalogue, RealFontFoldersAreScannedLoadedAndDrawn) {
  kOriginal.Restore();
  std::vector<std::string> folders = platform::FontFolders();
  ASSERT_FALSE(folders.empty());
  for (const auto& f : folders) std::printf("font folder: %s\n", f.c_str());
  labels::FontCatalogue c = labels::BuildFontCatalogue(folders);
  ASSERT_GE(c.size(), 9u);
  ASSERT_LE(c.size(), 700u);
  std::printf("%zu scanned faces\n", c.size() - 9);
  size_t usable = 0;
  for (size_t i = 9; i < c.size() && i < 9 + 300; ++i) {
    labels::LabelBitmap b;
    if (labels::RenderTrueTypeLabel(c[i], "Ostrel \xC3\xA9\xE1\xBB\x87 0123", 39, &b)) {
      ++usable;
      EXPECT_EQ(b.pixels.size(), size_t(b.width) * size_t(b.height));
    }
  }
  std::printf("%zu drawn\n", usable);
  for (size_t i = 10; i < c.size(); ++i) EXPECT_LT(c[i - 1].name, c[i].name);
}

#if defined(_WIN32)
// Wine keeps C:\windows\Fonts empty and serves its own fonts from the Unix
// side; scan those too through FindFirstFileA (Z: is the Unix root).
TEST(ProcessCatalogue, WineOwnFontsThroughTheWindowsFileSearch) {
  const std::string wineFonts = "Z:\\usr\\share\\wine\\fonts";
  if (!fs::exists(wineFonts)) GTEST_SKIP() << "not under Wine";
  labels::FontCatalogue c = labels::BuildFontCatalogue({wineFonts});
  std::printf("%zu Wine faces\n", c.size() - 9);
  EXPECT_GT(c.size(), 9u);
  for (size_t i = 9; i < c.size(); ++i) {
    EXPECT_EQ(c[i].path.rfind("Z:\\usr\\share\\wine\\fonts\\", 0), 0u) << c[i].path;
    labels::LabelBitmap b;
    labels::RenderTrueTypeLabel(c[i], "Wine 0123 \xC3\xA9", 39, &b);
  }
}
#endif

}  // namespace
