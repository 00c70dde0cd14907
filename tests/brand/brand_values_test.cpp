// The brand values computed on the CPU: text lines and their clock fields,
// the per-row values and font choice, and the logo uniforms.
#include <gtest/gtest.h>

#include <map>

#include "brand/assets/brand_text.h"
#include "brand/assets/brand_uniforms.h"

namespace {

using Lines = std::vector<std::string>;

// CR LF counts as one break and a lone CR as another, so "\r\r\n" has two breaks and gives three
// empty lines. A separator at either end leaves an empty line there, and empty text still gives
// one line.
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
  // Returns nullopt for an unknown name, so a missing parameter can be told from an empty one.
  const brand::TextParameterReader read = [&](const std::string& name) -> std::optional<std::string> {
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(brand::DefaultBrandLines("Brand", {}, read), (Lines{"ONE", "TWO", "THREE"}));
  EXPECT_EQ(brand::DefaultBrandLines("", {}, read), (Lines{""}));
  EXPECT_EQ(brand::DefaultBrandLines("Missing", {}, read), (Lines{""}));
  // Each source's number is its line count: Brand is cut from three lines to 2, Sub is padded with
  // empty lines from two to 4, and Missing adds nothing despite its 3, which makes 2 + 4 = 6
  // lines.
  EXPECT_EQ(brand::DefaultBrandLines("Brand", {{"Brand", 2}, {"Missing", 3}, {"Sub", 4}}, read),
            (Lines{"ONE", "TWO", "s1", "s2", "", ""}));
}

TEST(BrandText, ClockFieldsEveryOccurrenceAndFirst16Lines) {
  std::tm t{};
  // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 must print as 12 and 2026.
  t.tm_hour = 7, t.tm_min = 5, t.tm_sec = 9, t.tm_mday = 3, t.tm_mon = 11, t.tm_year = 126;
  const brand::ClockTexts clock = brand::MakeClockTexts(&t);
  EXPECT_EQ(clock.time, "07:05:09");
  EXPECT_EQ(clock.date, "03/12/2026");
  // A null time reads as an all-zero tm: day 00, month 0 + 1 = 01, year 1900.
  const brand::ClockTexts none = brand::MakeClockTexts(nullptr);
  EXPECT_EQ(none.time, "00:00:00");
  EXPECT_EQ(none.date, "00/01/1900");
  EXPECT_EQ(brand::ExpandClockFields("{TIME} {DATE} {TIME}{TIME} {time}", clock),
            "07:05:09 03/12/2026 07:05:0907:05:09 {time}");
  Lines many(20, "{DATE}");
  // Index 15 is the last line kept of the 20, so this marker shows that the cut drops lines from
  // the end.
  many[15] = "last";
  const Lines prepared = brand::PrepareBrandLines(many, clock);
  ASSERT_EQ(prepared.size(), 16u);
  EXPECT_EQ(prepared[0], "03/12/2026");
  EXPECT_EQ(prepared[15], "last");
  // The real clock varies, so only the length of HH:MM:SS is checked.
  EXPECT_EQ(brand::LocalClockTexts().time.size(), 8u);
}

TEST(BrandText, RowValuesAndFontEntry) {
  // For a text width of 512: 512 / 2048 = 0.25, the row's band from 0 to 64 of 1024, and the ratio
  // 512 / 64 = 8.
  const auto row0 = brand::BrandRowValue(0, 512.0f);
  EXPECT_FLOAT_EQ(row0[0], 0.25f);
  EXPECT_FLOAT_EQ(row0[1], 0.0f);
  EXPECT_FLOAT_EQ(row0[2], 64.0f / 1024.0f);
  EXPECT_FLOAT_EQ(row0[3], 8.0f);
  // Zero width is raised to 1 / 2048 in the first value, while the ratio stays 0. Row 15 is the
  // last band, 960 to 1024.
  const auto empty = brand::BrandRowValue(15, 0.0f);
  EXPECT_FLOAT_EQ(empty[0], 1.0f / 2048.0f);
  EXPECT_FLOAT_EQ(empty[1], 960.0f / 1024.0f);
  EXPECT_FLOAT_EQ(empty[2], 1.0f);
  EXPECT_FLOAT_EQ(empty[3], 0.0f);
  EXPECT_EQ(brand::BrandFontEntry(3, 10), 3);
  // An index past the end takes the last entry, a negative one the first, and an empty catalogue
  // gives 0.
  EXPECT_EQ(brand::BrandFontEntry(30, 10), 9);
  EXPECT_EQ(brand::BrandFontEntry(-2, 10), 0);
  EXPECT_EQ(brand::BrandFontEntry(5, 0), 0);
}

TEST(BrandUniforms, LogoInfoAndPositionWithDefaultsForMissingParameters) {
  // With no parameters set, placement, x and y are 0, and size and opacity are 1.
  const brand::LogoUniforms defaults = brand::ComputeLogoUniforms(true, 4.0f, 512, {});
  EXPECT_EQ(defaults.info, (std::array<float, 4>{1.0f, 4.0f, 0.0f, 1.0f}));
  EXPECT_EQ(defaults.pos, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 512.0f}));
  brand::LogoParameters p;
  p.place = 2.5f, p.size = 1.5f, p.x = -0.25f, p.y = 0.5f, p.opacity = 0.5f;
  const brand::LogoUniforms set = brand::ComputeLogoUniforms(false, 1.0f, 1, p);
  EXPECT_EQ(set.info, (std::array<float, 4>{0.0f, 1.0f, 3.0f, 0.5f}));  // 2.5 rounds away from zero
  EXPECT_EQ(set.pos, (std::array<float, 4>{-0.25f, 0.5f, 1.5f, 1.0f}));
  // Placement is clamped to 0 to 6, and a missing value gives 0.
  EXPECT_EQ(brand::LogoPlacement(9.0f), 6);
  EXPECT_EQ(brand::LogoPlacement(-1.0f), 0);
  EXPECT_EQ(brand::LogoPlacement(std::nullopt), 0);
}

}  // namespace
