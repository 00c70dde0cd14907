// The brand values computed on the CPU: text lines and their clock fields,
// the per-row values and font choice, the logo uniforms and where the kit
// draws the logo for each placement.
#include <gtest/gtest.h>

#include <map>

#include "brand/assets/brand_text.h"
#include "brand/assets/brand_uniforms.h"

namespace {

using Lines = std::vector<std::string>;

// A carriage return directly before a line feed counts as one break with it, while a lone one
// breaks by itself. So two carriage returns and a line feed make two breaks and three empty lines.
// Empty text still gives one empty line, and a trailing separator adds another.
TEST(BrandText, SplittingOnNewlineBarAndCarriageReturn) {
  struct Case {
    const char* text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"A|B", {"A", "B"}},
      {"A|", {"A", ""}},
      {"A\r\nB\rC\n\nD", {"A", "B", "C", "", "D"}},
      {"\r\r\n", {"", "", ""}},
      {"|x y|", {"", "x y", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(brand::SplitBrandText(c.text), c.lines) << c.text;
}

TEST(BrandText, DefaultLinesFromOneParameterOrPaddedSources) {
  const std::map<std::string, std::string> params = {{"Brand", "ONE|TWO|THREE"}, {"Sub", "s1\ns2"}};
  // An absent parameter reads as nullopt, which differs from one that holds empty text.
  const brand::TextParameterReader read = [&](const std::string& name) -> std::optional<std::string> {
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(brand::DefaultBrandLines("Brand", {}, read), (Lines{"ONE", "TWO", "THREE"}));
  // Neither an empty name nor an unknown one leaves the list empty: both give a single blank line.
  EXPECT_EQ(brand::DefaultBrandLines("", {}, read), (Lines{""}));
  EXPECT_EQ(brand::DefaultBrandLines("Missing", {}, read), (Lines{""}));
  // Each source has a line count. Brand is cut from three lines to 2, Missing adds nothing despite
  // its 3, and Sub's two lines are padded with blanks to 4, which makes six in all.
  EXPECT_EQ(brand::DefaultBrandLines("Brand", {{"Brand", 2}, {"Missing", 3}, {"Sub", 4}}, read),
            (Lines{"ONE", "TWO", "s1", "s2", "", ""}));
}

TEST(BrandText, ClockFieldsEveryOccurrenceAndFirst16Lines) {
  std::tm t{};
  // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 mean December 2026.
  t.tm_hour = 7, t.tm_min = 5, t.tm_sec = 9, t.tm_mday = 3, t.tm_mon = 11, t.tm_year = 126;
  const brand::ClockTexts clock = brand::MakeClockTexts(&t);
  EXPECT_EQ(clock.time, "07:05:09");
  EXPECT_EQ(clock.date, "03/12/2026");
  // Without a time all fields count as zero, and the same offsets turn month 0 into 01 and year 0
  // into 1900.
  const brand::ClockTexts none = brand::MakeClockTexts(nullptr);
  EXPECT_EQ(none.time, "00:00:00");
  EXPECT_EQ(none.date, "00/01/1900");
  // Field names are case-sensitive, so the lower-case one stays as it is, and adjacent fields
  // expand without a gap.
  EXPECT_EQ(brand::ExpandClockFields("{TIME} {DATE} {TIME}{TIME} {time}", clock),
            "07:05:09 03/12/2026 07:05:0907:05:09 {time}");
  Lines many(20, "{DATE}");
  // Index 15 is the last line kept out of 20, so the marker proves that the cut falls right behind
  // it.
  many[15] = "last";
  const Lines prepared = brand::PrepareBrandLines(many, clock);
  ASSERT_EQ(prepared.size(), 16u);
  EXPECT_EQ(prepared[0], "03/12/2026");
  EXPECT_EQ(prepared[15], "last");
  // The current time varies, so only the length of HH:MM:SS can be checked.
  EXPECT_EQ(brand::LocalClockTexts().time.size(), 8u);
}

TEST(BrandText, RowValuesAndFontEntry) {
  // A width of 512 gives 512 / 2048 = 0.25, rows are 64 / 1024 high, and the last value is the
  // aspect 512 / 64 = 8.
  const auto row0 = brand::BrandRowValue(0, 512.0f);
  EXPECT_FLOAT_EQ(row0[0], 0.25f);
  EXPECT_FLOAT_EQ(row0[1], 0.0f);
  EXPECT_FLOAT_EQ(row0[2], 64.0f / 1024.0f);
  EXPECT_FLOAT_EQ(row0[3], 8.0f);
  // Zero width counts as 1 in the first value but stays 0 in the aspect. Row 15 spans 960 / 1024
  // to 1.
  const auto empty = brand::BrandRowValue(15, 0.0f);
  EXPECT_FLOAT_EQ(empty[0], 1.0f / 2048.0f);
  EXPECT_FLOAT_EQ(empty[1], 960.0f / 1024.0f);
  EXPECT_FLOAT_EQ(empty[2], 1.0f);
  EXPECT_FLOAT_EQ(empty[3], 0.0f);
  EXPECT_EQ(brand::BrandFontEntry(3, 10), 3);
  // Indices past the end take the last entry, negative ones the first, and an empty catalogue
  // gives 0.
  EXPECT_EQ(brand::BrandFontEntry(30, 10), 9);
  EXPECT_EQ(brand::BrandFontEntry(-2, 10), 0);
  EXPECT_EQ(brand::BrandFontEntry(5, 0), 0);
}

TEST(BrandUniforms, LogoInfoAndPositionWithDefaultsForMissingParameters) {
  const brand::LogoUniforms defaults = brand::ComputeLogoUniforms(true, 4.0f, 512, {});
  EXPECT_EQ(defaults.info, (std::array<float, 4>{1.0f, 4.0f, 0.0f, 1.0f}));
  EXPECT_EQ(defaults.pos, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 512.0f}));
  brand::LogoParameters p;
  // These values are exact binary fractions, so whole arrays can be compared without a tolerance.
  p.place = 2.5f, p.size = 1.5f, p.x = -0.25f, p.y = 0.5f, p.opacity = 0.5f;
  const brand::LogoUniforms set = brand::ComputeLogoUniforms(false, 1.0f, 1, p);
  EXPECT_EQ(set.info, (std::array<float, 4>{0.0f, 1.0f, 3.0f, 0.5f}));  // 2.5 rounds away from zero
  EXPECT_EQ(set.pos, (std::array<float, 4>{-0.25f, 0.5f, 1.5f, 1.0f}));
  // Placements are clamped to 0 to 6, and a missing value reads as 0.
  EXPECT_EQ(brand::LogoPlacement(9.0f), 6);
  EXPECT_EQ(brand::LogoPlacement(-1.0f), 0);
  EXPECT_EQ(brand::LogoPlacement(std::nullopt), 0);
}

TEST(BrandUniforms, ScreenAndBesideBoxesPerPlacement) {
  const float a = 16.0f / 9.0f;
  auto at = [](int place, float size = 1.0f, float aspect = 2.0f, float x = 0, float y = 0) {
    brand::LogoParameters p;
    p.place = static_cast<float>(place), p.size = size, p.x = x, p.y = y;
    return brand::ComputeLogoUniforms(true, aspect, 64, p);
  };
  struct Case {
    int place;
    float x, y;
  };
  // Lengths are in screen heights, so the screen is 1 high and a = 1.7778 wide. At size 1 and
  // aspect 2 the logo is 0.16 by 0.32, and placement 3 starts at x = 1.7778 - 0.045 - 0.32 =
  // 1.4128.
  const float h = 0.16f, w = 0.32f, m = 0.045f;
  const Case cases[] = {{2, m, 1 - m - h}, {3, a - m - w, 1 - m - h}, {4, m, m},
                        {5, a - m - w, m}, {6, (a - w) / 2, (1 - h) / 2}};
  for (const Case& c : cases) {
    auto box = brand::ScreenLogoBox(at(c.place), a);
    ASSERT_TRUE(box) << c.place;
    EXPECT_NEAR(box->x, c.x, 1e-6) << c.place;
    EXPECT_NEAR(box->y, c.y, 1e-6) << c.place;
    EXPECT_NEAR(box->w, w, 1e-6);
    EXPECT_NEAR(box->h, h, 1e-6);
    // The two box functions exclude each other: screen placements 2 to 6 have no box beside the
    // text, and 0 and 1 have none on the screen.
    EXPECT_FALSE(brand::BesideLogoBox(at(c.place), 0.5f, 0.5f, 0.1f));
  }
  EXPECT_FALSE(brand::ScreenLogoBox(at(0), a));
  EXPECT_FALSE(brand::ScreenLogoBox(at(1), a));
  brand::LogoUniforms notLoaded = at(2);
  // The first info value is the loaded flag; clearing it removes the box even with a valid
  // placement.
  notLoaded.info[0] = 0.0f;
  EXPECT_FALSE(brand::ScreenLogoBox(notLoaded, a));
  // Very wide at size 4: 92 % of the width, aspect kept.
  auto wide = brand::ScreenLogoBox(at(2, 4.0f, 20.0f), a);
  ASSERT_TRUE(wide);
  // The limit is 0.92 * 1.7778 = 1.6356, which brings the height down to about 0.0818.
  EXPECT_NEAR(wide->w, 0.92f * a, 1e-6);
  EXPECT_NEAR(wide->w / wide->h, 20.0f, 1e-4);
  // Offsets: fractions of the screen width and height.
  auto moved = brand::ScreenLogoBox(at(4, 1.0f, 2.0f, 0.25f, -0.5f), a);
  // Offsets are not clamped to the screen: y becomes 0.045 - 0.5 = -0.455.
  EXPECT_NEAR(moved->x, m + 0.25f * a, 1e-6);
  EXPECT_NEAR(moved->y, m - 0.5f, 1e-6);
  // With Text: 1.25 text heights high, right edge 0.35 h left of the text,
  // centred on the line, moved by up to 1.5 text heights.
  auto beside = brand::BesideLogoBox(at(1, 1.0f, 2.0f, 0.5f, 0.0f), 1.0f, 0.5f, 0.1f);
  ASSERT_TRUE(beside);
  EXPECT_NEAR(beside->h, 0.125f, 1e-6);
  EXPECT_NEAR(beside->w, 0.25f, 1e-6);
  // The text starts at 1 and is 0.1 high, so the right edge is 1 - 0.035 + 0.15 = 1.115. The
  // line's lower edge is 0.5, which puts its centre at 0.55.
  EXPECT_NEAR(beside->x + beside->w, 1.0f - 0.035f + 0.15f, 1e-6);
  EXPECT_NEAR(beside->y + beside->h / 2, 0.55f, 1e-6);
}

}  // namespace
