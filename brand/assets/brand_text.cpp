/*
 * Turns parameter text into rows of brand text, and supplies the values that go with them.
 * DefaultBrandLines fetches text through the caller's reader and splits it with SplitBrandText;
 * PrepareBrandLines takes such a list, cuts it to the atlas rows and fills in the clock texts.
 * MakeClockTexts does the formatting for LocalClockTexts, the one function here that reads the
 * clock. No state is kept between calls.
 */
#include "brand/assets/brand_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/platform.h"

namespace brand {

std::vector<std::string> SplitBrandText(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '|' || c == '\r') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  lines.push_back(current);
  return lines;
}

std::vector<std::string> DefaultBrandLines(const std::string& textParameter,
                                           const std::vector<BrandTextSource>& sources,
                                           const TextParameterReader& readText) {
  // Without sources an absent parameter still yields one empty line; with sources the result can
  // be an empty list.
  if (sources.empty()) {
    std::optional<std::string> text;
    if (!textParameter.empty() && readText) text = readText(textParameter);
    return SplitBrandText(text.value_or(std::string()));
  }
  std::vector<std::string> lines;
  for (const BrandTextSource& source : sources) {
    std::optional<std::string> text = readText ? readText(source.parameter) : std::nullopt;
    // An absent parameter adds no lines at all, not lineCount empty ones, so later sources move
    // up.
    if (!text) continue;
    std::vector<std::string> own = SplitBrandText(*text);
    // The max keeps a negative count from becoming a huge size_t. "a|b|c" with lineCount 2 keeps
    // "a" and "b"; with 4 it gains one empty line.
    own.resize(static_cast<size_t>(std::max(source.lineCount, 0)));
    lines.insert(lines.end(), own.begin(), own.end());
  }
  return lines;
}

ClockTexts MakeClockTexts(const std::tm* local) {
  std::tm zero{};
  const std::tm& t = local ? *local : zero;
  // The texts live in 16-byte buffers: a nonsense field is cut at 15 bytes.
  char time[48], date[48];
  // Three ints of at most 11 characters, two separators and the terminator need 36 bytes, so 48
  // hold even nonsense fields.
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return {std::string(time).substr(0, 15), std::string(date).substr(0, 15)};
}

ClockTexts LocalClockTexts() {
  std::tm local{};
  if (!platform::LocalTimeNow(&local)) return MakeClockTexts(nullptr);
  return MakeClockTexts(&local);
}

namespace {
void ReplaceAll(std::string* line, const std::string& field, const std::string& text) {
  // The replacements hold no braces, so a field can never be rebuilt by one.
  for (size_t at = line->find(field); at != std::string::npos; at = line->find(field, at + text.size()))
    line->replace(at, field.size(), text);
}
}  // namespace

std::string ExpandClockFields(std::string line, const ClockTexts& clock) {
  ReplaceAll(&line, "{TIME}", clock.time);
  ReplaceAll(&line, "{DATE}", clock.date);
  return line;
}

std::vector<std::string> PrepareBrandLines(const std::vector<std::string>& lines, const ClockTexts& clock) {
  std::vector<std::string> out;
  const size_t count = std::min(lines.size(), static_cast<size_t>(kBrandRows));
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(ExpandClockFields(lines[i], clock));
  return out;
}

int BrandFontEntry(int fontOption, size_t catalogueCount) {
  // Signed arithmetic makes an empty catalogue give last = -1 and so entry 0; in size_t the
  // subtraction would wrap.
  const long long last = static_cast<long long>(catalogueCount) - 1;
  const long long entry = std::min(static_cast<long long>(fontOption), last);
  return entry > 0 ? static_cast<int>(entry) : 0;
}

std::array<float, 4> BrandRowValue(int row, float usedWidth) {
  const float atlasHeight = static_cast<float>(kBrandRowHeight * kBrandRows);
  // Row 2 with width 512 gives 512/2048 = 0.25, 128/1024 = 0.125, 192/1024 = 0.1875 and 512/64 =
  // 8. The first element is held at one texel or more, the last may be 0.
  return {usedWidth >= 1.0f ? usedWidth / kBrandAtlasWidth : 1.0f / kBrandAtlasWidth,
          static_cast<float>(kBrandRowHeight * row) / atlasHeight,
          static_cast<float>(kBrandRowHeight * row + kBrandRowHeight) / atlasHeight,
          usedWidth > 0.0f ? usedWidth / kBrandRowHeight : 0.0f};
}

}  // namespace brand
