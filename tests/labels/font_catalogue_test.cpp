// The font catalogue: fixed entries, the folder scan with its
// limits, the naming-table reader with its priorities, display names and
// the face cache. Every fixture is built here from real faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "font_fixtures.h"
#include "labels/font_catalogue.h"
#include "labels/font_display_name.h"
#include "labels/font_face.h"
#include "labels/text_layout.h"

namespace {
using namespace fixtures;
namespace fs = std::filesystem;

// Builds font catalogues from generated folders and checks which names appear, in what order, and
// which entries load as faces. A catalogue starts with nine fixed entries, so scanned fonts begin
// at index 9, sorted by the bytes of their display names. The folder for the scan tests is made
// once and shared, while tests that delete or add files use folders of their own because the face
// cache remembers results. The later tests feed hand-made byte tables straight to the naming-table
// and collection readers to pin their priorities, decoding and bounds.
std::vector<std::string> Names(const labels::FontCatalogue& c) {
  std::vector<std::string> names;
  for (const auto& e : c) names.push_back(e.name);
  return names;
}

// Order matters, since other entries are reached by position; index 0 is the built-in one.
const std::vector<std::string> kFixed = {
    "Built-in Pixel",         "Anton (Ostrel)",           "Oswald (Ostrel)",
    "Bebas Neue (Ostrel)",    "Be Vietnam Pro Black (Ostrel)", "Archivo Black (Ostrel)",
    "Share Tech Mono (Ostrel)", "VT323 (Ostrel)",          "Press Start 2P (Ostrel)"};

TEST(FontCatalogue, WithoutFontFoldersHasExactlyTheNineFixedEntries) {
  labels::FontCatalogue c = labels::BuildFontCatalogue({});
  EXPECT_EQ(Names(c), kFixed);
  c = labels::BuildFontCatalogue({(fs::temp_directory_path() / "ov_labels_no_such_folder").string()});
  EXPECT_EQ(Names(c), kFixed);
  EXPECT_EQ(c[0].data, nullptr);
  EXPECT_TRUE(c[0].path.empty());
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_NE(c[i].data, nullptr) << i;
    EXPECT_GT(c[i].dataSize, 40000u) << i;
    EXPECT_TRUE(c[i].path.empty());
    EXPECT_TRUE(labels::LoadFontFace(c[i])->usable) << c[i].name;
  }
  EXPECT_EQ(c[labels::kFallbackEntry].name, "Be Vietnam Pro Black (Ostrel)");
  EXPECT_EQ(c[labels::kLabelDefaultEntry].name, "Share Tech Mono (Ostrel)");
}

TEST(FontCatalogue, ExtensionRule) {
  EXPECT_TRUE(labels::HasFontExtension("a.ttf"));
  EXPECT_TRUE(labels::HasFontExtension("UPPER.TTF"));
  EXPECT_TRUE(labels::HasFontExtension("x.OtF"));
  EXPECT_TRUE(labels::HasFontExtension("c.ttc"));
  // A name that is nothing but the extension is refused, as is one without a dot.
  EXPECT_FALSE(labels::HasFontExtension(".ttf"));
  EXPECT_FALSE(labels::HasFontExtension("ttf"));
  EXPECT_FALSE(labels::HasFontExtension("a.woff"));
  EXPECT_FALSE(labels::HasFontExtension("a.ttf.bak"));
}

// The fixture folder of the scan tests, built once per process.
fs::path ScanFixture() {
  static fs::path fixture = [] {
    fs::path root = TempFolder("scan");
    fs::path fonts = root / "Fonts";
    const Bytes base = ShareTechMono();
    // A collection of 12 faces: only the first 8 are listed.
    std::vector<Face> faces;
    for (int k = 0; k < 12; ++k) {
      Face f = ParseFace(base);
      std::u16string name = u"Coll 0" + std::u16string(1, char16_t(u'0' + k % 10));
      if (k >= 10) name = u"Coll 1" + std::u16string(1, char16_t(u'0' + k - 10));
      f.Replace("name", MakeNameTable({Win(1, name), Win(2, u"Regular")}));
      faces.push_back(f);
    }
    WriteBytes(fonts / "collection.ttc", BuildFonts(faces, true));
    WriteBytes(fonts / "UPPER.TTF", FamilyFont(u"Upper Case"));
    WriteBytes(fonts / ".ttf", FamilyFont(u"Only Extension"));
    WriteBytes(fonts / "other.otf", FamilyFont(u"Other Otf"));
    WriteBytes(fonts / "notes.txt", FamilyFont(u"Not A Font Name"));
    // Exactly 67,108,864 bytes: listed (the loader will refuse it); one more: not.
    Bytes big = FamilyFont(u"Big Exact");
    big.resize(67108864, 0);
    WriteBytes(fonts / "big.ttf", big);
    big = FamilyFont(u"Big Over");
    big.resize(67108865, 0);
    WriteBytes(fonts / "bigger.ttf", big);
    // Two files with one display name give one entry.
    WriteBytes(fonts / "twin1.ttf", FamilyFont(u"Twin Sans"));
    WriteBytes(fonts / "sub" / "twin2.ttf", FamilyFont(u"Twin Sans", Anton()));
    // A family starting with "." is hidden; an empty family too.
    WriteBytes(fonts / "hidden.ttf", FamilyFont(u".Hidden System"));
    WriteBytes(fonts / "nofamily.ttf", NamedFont({Win(2, u"Bold")}));
    // Name-ID priorities.
    WriteBytes(fonts / "winmac.ttf", NamedFont({Mac(1, "Mac Name"), Win(1, u"Windows Name")}));
    WriteBytes(fonts / "maconly.ttf", NamedFont({Mac(1, "Mac Only"), Mac(2, "Italic")}));
    WriteBytes(fonts / "typo.ttf", NamedFont({Win(1, u"Sans Bold"), Win(2, u"Regular"), Win(16, u"Sans"), Win(17, u"Bold")}));
    WriteBytes(fonts / "book.ttf", NamedFont({Win(1, u"Bookish"), Win(2, u"Book")}));
    WriteBytes(fonts / "lower.ttf", NamedFont({Win(1, u"Sans"), Win(2, u"regular")}));
    WriteBytes(fonts / "lang.ttf", NamedFont({Win(1, u"Deutsch", 0x0407), Win(1, u"English Wins"), Win(1, u"Français", 0x040C)}));
    WriteBytes(fonts / "unicode.ttf", NamedFont({Mac(1, "Mac Loses"), Uni(1, u"Unicode Family"), Mac(2, "Oblique")}));
    WriteBytes(fonts / "alpha.ttf", FamilyFont(u"alpha lower"));
    WriteBytes(fonts / "accent.ttf", FamilyFont(u"Zéta"));
    // Depth: Fonts is depth 0; files three levels down are read, four are not.
    WriteBytes(fonts / "a" / "b" / "c" / "level3.ttf", FamilyFont(u"Level Three"));
    WriteBytes(fonts / "a" / "b" / "c" / "d" / "level4.ttf", FamilyFont(u"Level Four"));
    // Faces the layout cannot draw are not listed: PostScript (CFF)
    // outlines in place of glyf and loca, and a symbol-encoded cmap only.
    Face cff = ParseFace(FamilyFont(u"Cff Outlines"));
    cff.Replace("CFF ", *cff.Find("glyf"));
    cff.tables.erase(std::remove_if(cff.tables.begin(), cff.tables.end(),
                                    [](const auto& t) { return t.first == "glyf" || t.first == "loca"; }),
                     cff.tables.end());
    cff.version = 0x4F54544F;  // "OTTO"
    WriteBytes(fonts / "cff.otf", BuildFonts({cff}, false));
    Face symbol = ParseFace(FamilyFont(u"Symbol Only"));
    Bytes& cmap = *symbol.Find("cmap");
    for (uint32_t i = 0; i < Be16(cmap.data() + 2); ++i) {
      cmap[4 + 8 * i] = 0;  // every record: Windows (3), symbol encoding (0)
      cmap[4 + 8 * i + 1] = 3;
      cmap[4 + 8 * i + 2] = 0;
      cmap[4 + 8 * i + 3] = 0;
    }
    WriteBytes(fonts / "symbol.ttf", BuildFonts({symbol}, false));
    // Malformed files are skipped without a trace.
    WriteBytes(fonts / "empty.ttf", {});
    WriteBytes(fonts / "short.ttf", {0, 1, 0, 0, 0, 1});
    Bytes garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    WriteBytes(fonts / "garbage.ttf", garbage);
    Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    WriteBytes(fonts / "badcollection.ttc", ttc);
    Face many = ParseFace(FamilyFont(u"Eighty One Tables"));
    while (many.tables.size() < 81) many.tables.emplace_back("zz" + std::to_string(many.tables.size() % 100).substr(0, 2), Bytes(4, 0));
    WriteBytes(fonts / "manytables.ttf", BuildFonts({many}, false));
    Face eighty = ParseFace(FamilyFont(u"Eighty Tables"));
    while (eighty.tables.size() < 80) eighty.tables.emplace_back("yy" + std::to_string(eighty.tables.size() % 100).substr(0, 2), Bytes(4, 0));
    WriteBytes(fonts / "eightytables.ttf", BuildFonts({eighty}, false));
    return root;
  }();
  return fixture;
}

// The names the fixture must yield, in no particular order. Missing on purpose are collection
// faces 8 to 11, "Big Over", "Level Four", the second "Twin Sans", the hidden and nameless
// families and the malformed files.
const std::vector<std::string> kScanned = {
    "Big Exact", "Coll 00", "Coll 01", "Coll 02", "Coll 03", "Coll 04", "Coll 05", "Coll 06", "Coll 07",
    "Eighty Tables", "English Wins", "Level Three", "Mac Only Italic", "Other Otf", "Sans Bold", "Sans regular",
    "Twin Sans", "Unicode Family Oblique", "Upper Case", "Windows Name", "Z\xC3\xA9ta", "alpha lower", "Bookish"};

std::vector<std::string> ExpectedWithScanned() {
  std::vector<std::string> scanned = kScanned;
  // Compares bytes, so upper case comes before lower case as in the catalogue. The fixed entries
  // are put in front afterwards and keep their own order.
  std::sort(scanned.begin(), scanned.end());
  std::vector<std::string> all = kFixed;
  all.insert(all.end(), scanned.begin(), scanned.end());
  return all;
}

TEST(FontCatalogue, ScanOfAFixtureFolderListsExactlyTheRightFaces) {
  labels::FontCatalogue c = labels::BuildFontCatalogue({(ScanFixture() / "Fonts").string()});
  EXPECT_EQ(Names(c), ExpectedWithScanned());
  // Byte order: upper case before lower case, "Z\xC3\xA9ta" before "alpha".
  EXPECT_EQ(c.back().name, "alpha lower");
  // Scanned entries start after the nine fixed ones and carry a path in place of embedded bytes.
  for (size_t i = 9; i < c.size(); ++i) {
    EXPECT_EQ(c[i].data, nullptr);
    EXPECT_FALSE(c[i].path.empty());
    EXPECT_TRUE(fs::exists(c[i].path)) << c[i].path;
  }
}

// Points into the catalogue passed in, so the result is valid only while that catalogue lives
// unchanged. Null means no such name.
const labels::FontEntry* Find(const labels::FontCatalogue& c, const std::string& name) {
  for (const auto& e : c)
    if (e.name == name) return &e;
  return nullptr;
}

TEST(FontCatalogue, CollectionFacesKeepTheirIndexAndLoad) {
  labels::FontCatalogue c = labels::BuildFontCatalogue({(ScanFixture() / "Fonts").string()});
  for (int k = 0; k < 8; ++k) {
    const labels::FontEntry* e = Find(c, "Coll 0" + std::to_string(k));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->faceIndex, k);
    EXPECT_EQ(fs::path(e->path).filename().string(), "collection.ttc");
    EXPECT_TRUE(labels::LoadFontFace(*e)->usable);
  }
  labels::FontEntry beyond = *Find(c, "Coll 00");
  beyond.faceIndex = 11;
  EXPECT_TRUE(labels::LoadFontFace(beyond)->usable);  // in the file, just not listed
  beyond.faceIndex = 12;
  EXPECT_FALSE(labels::LoadFontFace(beyond)->usable);  // beyond the collection
  beyond.faceIndex = -1;
  EXPECT_FALSE(labels::LoadFontFace(beyond)->usable);
  EXPECT_EQ(labels::FontFaceKey(beyond), beyond.path + "#-1");
}

TEST(FontCatalogue, AFileOfExactly64MiBIsListedButCannotBeLoaded) {
  labels::FontCatalogue c = labels::BuildFontCatalogue({(ScanFixture() / "Fonts").string()});
  const labels::FontEntry* big = Find(c, "Big Exact");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(fs::file_size(big->path), 67108864u);
  EXPECT_FALSE(labels::LoadFontFace(*big)->usable);
  EXPECT_EQ(Find(c, "Big Over"), nullptr);
}

TEST(FontCatalogue, FaceCacheAnswersTheSameAfterTheFileIsDeleted) {
  fs::path folder = TempFolder("deleted");
  WriteBytes(folder / "gone.ttf", FamilyFont(u"Gone Soon"));
  labels::FontCatalogue c = labels::BuildFontCatalogue({folder.string()});
  ASSERT_EQ(c.size(), 10u);
  const auto first = labels::LoadFontFace(c[9]);
  EXPECT_TRUE(first->usable);
  fs::remove(folder / "gone.ttf");
  const auto second = labels::LoadFontFace(c[9]);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second->usable);
  // A missing file that failed once stays unusable (while it is cached).
  labels::FontEntry missing = c[9];
  missing.path = (folder / "never.ttf").string();
  EXPECT_FALSE(labels::LoadFontFace(missing)->usable);
  WriteBytes(folder / "never.ttf", FamilyFont(u"Late"));
  EXPECT_FALSE(labels::LoadFontFace(missing)->usable);
}

TEST(FontCatalogue, FaceCacheDropsTheLeastRecentlyUsedFacesNobodyHoldsPastItsLimit) {
  fs::path folder = TempFolder("dropped");
  WriteBytes(folder / "a.ttf", FamilyFont(u"Drop A"));
  WriteBytes(folder / "b.ttf", FamilyFont(u"Drop B"));
  WriteBytes(folder / "c.ttf", FamilyFont(u"Drop C"));
  labels::FontCatalogue c = labels::BuildFontCatalogue({folder.string()});
  ASSERT_EQ(c.size(), 12u);
  // A limit of 0 keeps only the faces someone holds and the one just asked for.
  labels::SetFontFaceCacheLimit(0);
  const auto a = labels::LoadFontFace(c[9]);
  auto b = labels::LoadFontFace(c[10]);
  labels::RenderGlyph(*b, 0.05f, 'A', 0.0f);
  const uint64_t bSerial = b->Serial();
  const size_t glyphs = labels::GetGlyphCacheStats().entries;
  const size_t dropped = labels::GetFontFaceCacheStats().dropped;
  b.reset();
  const auto third = labels::LoadFontFace(c[11]);
  const labels::FontFaceCacheStats stats = labels::GetFontFaceCacheStats();
  EXPECT_EQ(stats.dropped, dropped + 1);
  EXPECT_EQ(stats.faces, 2u);
  EXPECT_EQ(stats.bytes, a->HeldBytes() + third->HeldBytes());
  EXPECT_EQ(labels::GetGlyphCacheStats().entries, glyphs - 1) << "the dropped face's glyph stays";
  // The held face is whole; the dropped one loads again as a new face.
  EXPECT_NE(a->GlyphIndex('A'), 0);
  const auto bAgain = labels::LoadFontFace(c[10]);
  EXPECT_TRUE(bAgain->usable);
  EXPECT_NE(bAgain->Serial(), bSerial);
  // Within the limit nothing goes (entry 0 is the pixel face, no file).
  labels::SetFontFaceCacheLimit(labels::kFontFaceCacheLimit);
  for (size_t i = 1; i < c.size(); ++i) EXPECT_TRUE(labels::LoadFontFace(c[i])->usable) << c[i].name;
  EXPECT_EQ(labels::GetFontFaceCacheStats().dropped, dropped + 1);
}

#if !defined(_WIN32)
TEST(FontCatalogue, AFifoNamedLikeAFontNeverBlocks) {
  fs::path folder = TempFolder("fifo");
  ASSERT_EQ(mkfifo((folder / "pipe.ttf").c_str(), 0600), 0);
  WriteBytes(folder / "real.ttf", FamilyFont(u"Beside A Pipe"));
  labels::FontCatalogue c = labels::BuildFontCatalogue({folder.string()});
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(c[9].name, "Beside A Pipe");
  labels::FontEntry pipe = c[9];
  pipe.path = (folder / "pipe.ttf").string();
  EXPECT_FALSE(labels::LoadFontFace(pipe)->usable);
}
#endif

TEST(FontCatalogue, AtMost700Entries) {
  fs::path folder = TempFolder("many");
  // Scan-only fixtures: a header, a directory naming outline tables, a cmap
  // with one Unicode record and a naming table suffice.
  const Bytes cmap = {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12};
  for (int i = 0; i < 800; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Face %04d", i);
    Face f;
    std::u16string family(name, name + std::strlen(name));
    f.tables.emplace_back("cmap", cmap);
    f.tables.emplace_back("glyf", Bytes(4, 0));
    f.tables.emplace_back("loca", Bytes(4, 0));
    f.tables.emplace_back("name", MakeNameTable({Win(1, family)}));
    WriteBytes(folder / (std::string(name) + ".ttf"), BuildFonts({f}, false));
  }
  labels::FontCatalogue c = labels::BuildFontCatalogue({folder.string()});
  ASSERT_EQ(c.size(), 700u);
  EXPECT_EQ(c[9].name, "Face 0000");
  EXPECT_EQ(c[699].name, "Face 0690");
}

// Names longer than 64 characters are cut with an ellipsis, counted in
// characters, not bytes; names that would then meet are numbered, also
// against a real face that already carries the cut name.
TEST(FontCatalogue, LongNamesAreCutToSixtyFourCharactersAndStayUnique) {
  const std::string kEllipsis = "\xE2\x80\xA6";
  auto utf16 = [](const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); };
  std::u16string smiles, huge;
  for (int i = 0; i < 70; ++i) smiles += u"\U0001F600";
  while (huge.size() < 30000) huge += u"Huge ";
  const std::u16string shared(70, u'S');
  const std::pair<const char*, std::u16string> fonts[] = {
      {"shared_a.ttf", shared + u" Alpha"},  {"shared_b.ttf", shared + u" Beta"},
      {"shared_c.ttf", shared + u" Gamma"},  {"taken.ttf", std::u16string(63, u'S') + u"\u2026"},
      {"exact.ttf", utf16(std::string(64, 'E'))}, {"just65.ttf", utf16(std::string(65, 'F'))},
      {"emoji.ttf", smiles},                 {"huge.ttf", huge},
  };
  fs::path folder = TempFolder("long_names");
  for (const auto& font : fonts) WriteBytes(folder / font.first, FamilyFont(font.second));
  labels::FontCatalogue c = labels::BuildFontCatalogue({folder.string()});
  const std::vector<std::string> names = Names(c);
  std::string smiles63;
  for (int i = 0; i < 63; ++i) smiles63 += "\xF0\x9F\x98\x80";
  const std::string expected[] = {
      std::string(64, 'E'),                       // 64 characters: kept whole
      std::string(63, 'F') + kEllipsis,
      "Huge Huge Huge Huge Huge Huge Huge Huge Huge Huge Huge Huge Hug" + kEllipsis,
      smiles63 + kEllipsis,                       // 63 characters of 4 bytes each
      std::string(63, 'S') + kEllipsis,           // the real face keeps its name
      std::string(61, 'S') + kEllipsis + " 2",    // "... Alpha"
      std::string(61, 'S') + kEllipsis + " 3",    // "... Beta"
      std::string(61, 'S') + kEllipsis + " 4",    // "... Gamma"
  };
  EXPECT_EQ(c.size(), kFixed.size() + 8u);
  for (const std::string& name : expected)
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two entries share a name";
  for (const std::string& name : names) {
    EXPECT_TRUE(IsValidUtf8(name)) << name;
    EXPECT_LE(labels::CharacterCount(name), labels::kMaxNameCharacters) << name;
  }
}

// --- The naming-table reader on its own.

std::string Display(const std::vector<NameRecord>& records) {
  // Goes the same way as the scan, from table bytes through the reader to the joined family and
  // style.
  Bytes t = MakeNameTable(records);
  return labels::DisplayName(labels::ReadNamingTable(t.data(), t.size()));
}

TEST(NamingTable, PrioritiesAndFirstOfEqualPriority) {
  // This pair and the next hold the same records in both orders: the Windows name wins by priority
  // and not by position.
  EXPECT_EQ(Display({Mac(1, "Mac"), Win(1, u"Win")}), "Win");
  EXPECT_EQ(Display({Win(1, u"Win"), Mac(1, "Mac")}), "Win");
  EXPECT_EQ(Display({Win(1, u"Other", 0x0411), Win(1, u"English")}), "English");
  // Neither language is English, so both records rank equally and the earlier one stays.
  EXPECT_EQ(Display({Win(1, u"First", 0x0411), Win(1, u"Second", 0x0407)}), "First");
  EXPECT_EQ(Display({Uni(1, u"Uni"), Win(1, u"Jp", 0x0411)}), "Uni");
  EXPECT_EQ(Display({Mac(1, "Mac"), Uni(1, u"Uni")}), "Uni");
  EXPECT_EQ(Display({Win(1, u""), Mac(1, "Fallback")}), "Fallback");  // empty strings never win
  EXPECT_EQ(Display({{1, 1, 0, 1, Latin("Japanese Mac")}, Win(1, u"W", 0x0411)}), "W");  // Mac non-Roman ignored
  EXPECT_EQ(Display({{2, 0, 0, 1, Latin("ISO")}}), "");                                    // other platforms ignored
}

TEST(NamingTable, TypographicNamesAndStyles) {
  EXPECT_EQ(Display({Win(16, u"Sans"), Win(17, u"Bold"), Win(1, u"Sans Bold"), Win(2, u"Regular")}), "Sans Bold");
  // Family and style are chosen separately: without an ID 17, the typographic family is combined
  // with the legacy style.
  EXPECT_EQ(Display({Win(16, u"Sans"), Win(1, u"Legacy"), Win(2, u"Italic")}), "Sans Italic");
  EXPECT_EQ(Display({Win(1, u"Sans"), Win(2, u"Regular")}), "Sans");
  EXPECT_EQ(Display({Win(1, u"Sans"), Win(2, u"Book")}), "Sans");
  EXPECT_EQ(Display({Win(1, u"Sans"), Win(2, u"regular")}), "Sans regular");
  EXPECT_EQ(Display({Win(1, u"Sans"), Win(2, u"")}), "Sans");
  // An empty family still gets the separating blank and the style, so callers have to test the
  // family itself for emptiness.
  EXPECT_EQ(Display({Win(2, u"Bold")}), " Bold");  // no family: the scan skips it
}

TEST(NamingTable, Decoding) {
  // Mac Roman: bytes 0x80 and above become "?".
  EXPECT_EQ(Display({{1, 0, 0, 1, Bytes{'C', 0x8E, 't', 0xFF}}}), "C?t?");
  // UTF-16BE to UTF-8; a surrogate pair is one character of 4 bytes.
  EXPECT_EQ(Display({Win(1, u"\u00E9\u20AC")}), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Display({{3, 1, 0x409, 1, Bytes{0xD8, 0x3D, 0xDE, 0x00}}}), "\xF0\x9F\x98\x80");
  // An odd last byte is ignored; a length of 1 gives an empty string.
  EXPECT_EQ(Display({{3, 1, 0x409, 1, Bytes{0, 'A', 0, 'B', 0}}}), "AB");
  EXPECT_EQ(Display({{3, 1, 0x409, 1, Bytes{0}}, Mac(1, "Mac")}), "Mac");
}

// What a host's option menu gets from hostile naming tables: valid UTF-8
// (pairs joined, lone or reversed halves U+FFFD) and no control characters
// (each run one space, trimmed at the ends).
TEST(NamingTable, NamesAreValidUtf8WithoutControlCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::vector<NameRecord> records;
    std::string display;
  };
  const Case cases[] = {
      {"emoji pair", {Win(1, u"Fun \U0001F600")}, "Fun \xF0\x9F\x98\x80"},
      {"lone high half", {{3, 1, 0x409, 1, Bytes{0, 'A', 0xD8, 0x00, 0, 'B'}}}, "A" + kReplacement + "B"},
      {"lone low half", {{3, 1, 0x409, 1, Bytes{0xDC, 0x00, 0, 'A'}}}, kReplacement + "A"},
      {"halves reversed", {{3, 1, 0x409, 1, Bytes{0xDE, 0x00, 0xD8, 0x3D}}}, kReplacement + kReplacement},
      {"high half at the end", {{3, 1, 0x409, 1, Bytes{0, 'A', 0xD8, 0x3D}}}, "A" + kReplacement},
      {"newline, return, tab, escape, bell", {Win(1, u"Line\nBreak\r\tTab\x1B[31m\x07")}, "Line Break Tab [31m"},
      {"a zero unit", {Win(1, std::u16string(u"Null\0Name", 9))}, "Null Name"},
      {"C1, DEL and line separator", {Win(1, u"Next\u0085Line\x7F\u2028End")}, "Next Line End"},
      {"controls at both ends", {Win(1, u"\n\t Edge \r")}, "Edge"},
      {"Mac Roman", {Mac(1, "Mac\tName\x01")}, "Mac Name"},
      {"style", {Win(1, u"Sans"), Win(2, u"Bold\n")}, "Sans Bold"},
      {"controls only lose to a lower priority", {Win(1, u"\n\x1B\t"), Mac(1, "Mac")}, "Mac"},
  };
  for (const Case& c : cases) {
    const std::string display = Display(c.records);
    EXPECT_EQ(display, c.display) << c.what;
    EXPECT_TRUE(IsValidUtf8(display)) << c.what;
    EXPECT_FALSE(HasControlCharacter(display)) << c.what;
  }
  // A family behind controls that starts with "." is still seen as hidden.
  Bytes hidden = MakeNameTable({Win(1, u"\n.Hidden")});
  EXPECT_EQ(labels::ReadNamingTable(hidden.data(), hidden.size()).family, ".Hidden");
}

TEST(NamingTable, BoundsOfTheTable) {
  Bytes t = MakeNameTable({Win(1, u"Fine"), Win(2, u"Bold")});
  // 18 bytes are the header of 6 plus one record of 12, the smallest table that can hold a name.
  EXPECT_EQ(labels::ReadNamingTable(t.data(), 17).family, "");  // shorter than 18 bytes: nothing
  EXPECT_EQ(labels::ReadNamingTable(t.data(), t.size()).family, "Fine");
  // A string past the end of the table is skipped; the walk goes on.
  Bytes cut(t.begin(), t.end() - 2);
  // Without its last two bytes the table no longer holds the whole of "Bold", so the style is
  // dropped while "Fine" still fits.
  labels::FontNames n = labels::ReadNamingTable(cut.data(), cut.size());
  EXPECT_EQ(n.family, "Fine");
  EXPECT_EQ(n.style, "");
  // The walk stops at the first record outside the table.
  Bytes lying = t;
  // Byte 3 is the low byte of the big-endian record count. 200 records would need 6 + 200 * 12 =
  // 2406 bytes, far more than there are, and the names found before the walk stops are kept.
  lying[3] = 200;  // 200 records claimed
  EXPECT_EQ(labels::ReadNamingTable(lying.data(), lying.size()).family, "Fine");
  Bytes zero = t;
  zero[3] = 0;
  EXPECT_EQ(labels::ReadNamingTable(zero.data(), zero.size()).family, "");
}

TEST(CollectionHeader, OffsetsAreCutToEightAndBounded) {
  Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 12};
  // Offsets 1000 to 1011 are recognisable by position; the reader hands them back without checking
  // where they point.
  for (uint32_t k = 0; k < 12; ++k) Put32(&ttc, 1000 + k);
  labels::MemorySource src(ttc.data(), ttc.size());
  std::vector<uint32_t> offsets = labels::ReadFaceOffsets(src, ttc.data());
  ASSERT_EQ(offsets.size(), 8u);
  // The eighth offset is 1000 + 7, so the list is cut at the end and not at the start.
  EXPECT_EQ(offsets[7], 1007u);
  // 32 bytes hold the header and five of the eight offsets wanted. The outcome is all or nothing:
  // the five readable ones are not returned.
  labels::MemorySource shortSrc(ttc.data(), 12 + 4 * 5);
  EXPECT_TRUE(labels::ReadFaceOffsets(shortSrc, ttc.data()).empty());  // the read fails: no faces
  // Without the "ttcf" tag the file is a single font, whose only face starts at offset 0.
  Bytes single = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  labels::MemorySource one(single.data(), single.size());
  EXPECT_EQ(labels::ReadFaceOffsets(one, single.data()), std::vector<uint32_t>{0});
}

}  // namespace
