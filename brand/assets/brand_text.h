// Brand text lines: the default lines hook (split a text parameter, or a list
// of text sources each cut or padded to its line count), the {TIME} and
// {DATE} fields, the brand font choice and the per-row values the shader
// reads from brandRow. Pure functions; the atlas upload is LabelAtlas's.
#pragma once
#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brand {

inline constexpr int kBrandRows = 16;         // rows of the brand atlas
inline constexpr int kBrandAtlasWidth = 2048;
inline constexpr int kBrandRowHeight = 64;

// "\n" and "|" end a line, "\r" ends one and swallows a following "\n";
// k separators give k + 1 lines, an empty text one empty line.
std::vector<std::string> SplitBrandText(const std::string& text);

struct BrandTextSource {
  std::string parameter;  // name of a text parameter
  int lineCount = 0;      // lines it contributes, padded or cut
};

// The text of a text parameter, or nullopt when the effect has none of that name.
using TextParameterReader = std::function<std::optional<std::string>(const std::string& name)>;

// The default GetBrandLines of the branding layer.
std::vector<std::string> DefaultBrandLines(const std::string& textParameter,
                                           const std::vector<BrandTextSource>& sources,
                                           const TextParameterReader& readText);

struct ClockTexts {
  std::string time;  // "HH:MM:SS"
  std::string date;  // "DD/MM/YYYY", day first
};
// From a broken-down local time; null gives the all-zero fields
// ("00:00:00", "00/01/1900").
ClockTexts MakeClockTexts(const std::tm* local);
// From the wall clock (_time64 / _localtime64 on Windows).
ClockTexts LocalClockTexts();

// Replaces every "{TIME}", then every "{DATE}".
std::string ExpandClockFields(std::string line, const ClockTexts& clock);

// Steps 1 to 3 of the per-frame text upload: the first 16 lines with their
// clock fields filled in.
std::vector<std::string> PrepareBrandLines(const std::vector<std::string>& lines, const ClockTexts& clock);

// The catalogue entry for the brand text: min(fontOption, count - 1), or 0
// when that is not positive.
int BrandFontEntry(int fontOption, size_t catalogueCount);

// brandRow element of row i whose SetRow used width is w texels:
// (u width used, v of the row's top, v of its bottom, width in line heights).
std::array<float, 4> BrandRowValue(int row, float usedWidth);

}  // namespace brand
