/*
 * Builds the strings drawn beside faces and picks the font source for them. Position and score
 * read-outs are stored in the track at a limited rate, formatted into an ID or XY string, and
 * combined with a name according to the label mode. Names come from a per-id index into the parsed
 * list, so that index outlives edits to the list.
 */
#include "plugin/core/label_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "plugin/core/looks.h"
#include "plugin/core/option_index.h"

namespace visagrid {

std::string IdText(int32_t id, int32_t score) {
  // The odd multiplier gives 65536 consecutive ids distinct tags. The 64-bit product cannot
  // overflow, and the second modulo keeps negative ids in range. Id 1 gives 48422, so with score
  // 87 the text is "BD26 87".
  const int64_t tag = ((static_cast<int64_t>(id) * 40503 + 7919) % 65536 + 65536) % 65536;
  char text[32];
  std::snprintf(text, sizeof text, "%04X %02d", static_cast<unsigned>(tag), static_cast<int>(score));
  return text;
}

std::string XYText(int32_t x, int32_t y) {
  char text[32];
  std::snprintf(text, sizeof text, "X:%02d Y:%02d", static_cast<int>(x), static_cast<int>(y));
  return text;
}

std::vector<std::string> ParseNames(const std::string& text) {
  std::vector<std::string> names;
  std::string token;
  auto finish = [&] {
    const size_t first = token.find_first_not_of(' ');
    if (first != std::string::npos) {
      const size_t last = token.find_last_not_of(' ');
      names.push_back(token.substr(first, last - first + 1));
    }
    token.clear();
  };
  for (char c : text) {
    if (c == ',' || c == '|' || c == '\n') finish();
    else token += c;
  }
  // The last piece has no separator after it, so it is closed here; "Ann, ,Bob" yields Ann and
  // Bob.
  finish();
  return names;
}

namespace {
int32_t Percent(double value) { return static_cast<int32_t>(std::clamp(NearestInt(value), 0L, 99L)); }
}  // namespace

void RefreshReadouts(FaceTrack* t, double now) {
  if (!(t->readTime < 0 || now - t->readTime >= kReadoutInterval)) return;
  const double cx = static_cast<double>(t->box[0]) + t->box[2];
  const double cy = static_cast<double>(t->box[1]) + t->box[3];
  // The two edges sum to twice the centre, hence 50 for a percentage: edges 0.2 and 0.4 read 30.
  t->readX = Percent(cx * 50.0);
  t->readY = Percent(100.0 - cy * 50.0);  // counted from the top
  t->readTime = now;
  const double score = std::trunc(static_cast<double>(t->confidence) * 100.0);
  // NaN is caught first because clamp would pass it on to an undefined integer cast.
  t->readScore = std::isnan(score) ? 0 : static_cast<int32_t>(std::clamp(score, 0.0, 99.0));
}

std::string ComposeLabel(double labelMode, const std::string& name, const std::string& idText,
                         const std::string& xyText) {
  switch (NearestInt(labelMode)) {
    case kLabelIdScore: return idText;
    case kLabelNames: return name;
    // Skips the four hex digits and the space, so "BD26 87" contributes "87".
    case kLabelNamesScore: return name + " " + (idText.size() > 5 ? idText.substr(5) : std::string());
    case kLabelNamesXY: return name + " " + xyText;
    default: return xyText;
  }
}

void NameBook::SetNamesText(const std::string& text) {
  if (text == namesText_) return;
  namesText_ = text;
  names_ = ParseNames(text);
}

std::string NameBook::NameFor(int32_t id, const std::string& idText) {
  auto found = nameIndexById_.find(id);
  // The index is handed out even while the list is empty, so names typed later still follow the
  // order of first labelling. It is stored unwrapped: index 4 picks the second of three names.
  if (found == nameIndexById_.end()) found = nameIndexById_.emplace(id, nextNameIndex_++).first;
  if (names_.empty()) return idText;
  return names_[static_cast<size_t>(found->second) % names_.size()];
}

void NameBook::KeepOnly(const std::vector<FaceTrack>& tracks) {
  for (auto it = nameIndexById_.begin(); it != nameIndexById_.end();) {
    const int32_t id = it->first;
    const bool tracked = std::any_of(tracks.begin(), tracks.end(), [id](const FaceTrack& t) { return t.id == id; });
    it = tracked ? std::next(it) : nameIndexById_.erase(it);
  }
}

LabelAtlasChoice DecideLabelAtlas(double labelMode, double font, double style, int catalogueSize) {
  LabelAtlasChoice choice;
  if (catalogueSize < 1) return choice;  // nothing to draw with
  const int fontIndex = OptionIndex(font, catalogueSize);
  // A catalogue shorter than the fallback index uses its last entry instead.
  const int fallback = std::min(kAtlasFallbackFont, catalogueSize - 1);
  if (NearestInt(labelMode) != kLabelIdScore || fontIndex != 0) {
    choice.useAtlas = true;
    choice.fontIndex = fontIndex == 0 ? fallback : fontIndex;
  } else if (NearestInt(style) == kLookFaceCard) {
    choice.useAtlas = true;
    choice.fontIndex = fallback;
  }
  return choice;
}

}  // namespace visagrid
