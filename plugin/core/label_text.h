// The text of each face's label: the scrambled hexadecimal tag with the
// score, a name from the user's list, or live X/Y read-outs, by Label_Mode;
// and whether labels come from the font atlas or the shader's built-in
// digits. Pure text; the atlas upload is the caller's (see face_labels.h).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plugin/core/face_track.h"

namespace visagrid {

enum LabelMode : int { kLabelIdScore = 0, kLabelNames, kLabelNamesScore, kLabelNamesXY, kLabelXY };
// Catalogue entry used when Font is "Built-in Pixel": the embedded monospace face.
constexpr int kAtlasFallbackFont = 6;
// Seconds between read-out refreshes, so labels do not flicker.
constexpr double kReadoutInterval = 0.1;

// "%04X %02d": the id scrambled into four hex digits, then the score.
std::string IdText(int32_t id, int32_t score);
// "X:%02d Y:%02d".
std::string XYText(int32_t x, int32_t y);

// Splits the Names text at ",", "|" and line feeds; trims spaces (only the
// space character) and skips pieces left empty.
std::vector<std::string> ParseNames(const std::string& text);

// Refreshes readX / readY / readScore from the smoothed box and confidence
// when `now` (steady seconds) is at least 0.1 s past the last refresh.
void RefreshReadouts(FaceTrack* track, double now);

// The label for a Label_Mode value (raw; rounded here, unknown values read as XY).
std::string ComposeLabel(double labelMode, const std::string& name, const std::string& idText,
                         const std::string& xyText);

// Names given to faces in the order they are first labelled, kept per id
// while the face is tracked, so editing the list renames faces in place.
class NameBook {
 public:
  // Re-parses only when the text differs from the last one seen.
  void SetNamesText(const std::string& text);
  // The name of track `id`; hands out the next index on first sight. With an
  // empty list the name is `idText`.
  std::string NameFor(int32_t id, const std::string& idText);
  // Forgets the faces no longer tracked: ids are never reused, so a show of
  // hours would otherwise keep one entry for every face that ever passed.
  void KeepOnly(const std::vector<FaceTrack>& tracks);
  size_t FacesKnown() const { return nameIndexById_.size(); }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::map<int32_t, int32_t> nameIndexById_;
  int32_t nextNameIndex_ = 0;
  std::string namesText_;
  std::vector<std::string> names_;
};

struct LabelAtlasChoice {
  bool useAtlas = false;
  int fontIndex = 0;  // catalogue index of the atlas font when useAtlas
};
// Atlas labels are on when the mode or the font asks for more than the
// shader's built-in "ID + Score" digits, and always for Face Card.
LabelAtlasChoice DecideLabelAtlas(double labelMode, double font, double style, int catalogueSize);

}  // namespace visagrid
