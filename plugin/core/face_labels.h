// One frame of face labels: compose each track's text (read-outs, names),
// take up a changed Names list, decide atlas or built-in digits, and hand
// the rows to the atlas through LabelRowWriter, which the effect implements
// with its LabelAtlas (Create, SetRow). Produces labelUV and fontLabels.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "plugin/core/face_limits.h"
#include "plugin/core/face_track.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/label_text.h"
#include "plugin/core/looks.h"

namespace visagrid {

// The face label atlas: 24 rows of 48 pixels, 1024 wide.
constexpr int kLabelAtlasWidth = 1024;
constexpr int kLabelAtlasRowHeight = 48;
constexpr int kLabelAtlasRows = kMaxFaces;
// Below this many pixels of text the label's rectangle keeps a minimum width.
constexpr int kMinLabelPixels = 8;

// What the labels need from the atlas. The effect's implementation forwards
// to LabelAtlas::Create / LabelAtlas::SetRow with FontCatalogue entry `fontIndex`.
class LabelRowWriter {
 public:
  virtual ~LabelRowWriter() = default;
  // Ensure a width x rows*rowHeight texture (nothing to do when it exists).
  virtual void Create(int width, int rowHeight, int rows) = 0;
  // Draw `text` into `row` (only when row key changed); returns the used
  // width in pixels, 0 for empty text.
  virtual int SetRow(int row, int fontIndex, const std::string& text) = 0;
};

// labelUV of atlas row `row` whose text is `widthPx` wide: u0, v0 (top of the
// text), u1, v1; at least 1/128 of the atlas wide.
std::array<float, 4> LabelUV(int row, int widthPx);

struct LabelSettings {
  double labelMode = 0;         // Label_Mode
  double font = 0;              // Font
  double style = kDefaultLook;  // Style
  int catalogueSize = 0;        // entries of the font catalogue
  std::string namesText;        // Names
};

class FaceLabels {
 public:
  // Texts of the first 24 tracks in list order (empty beyond), refreshing
  // their read-outs at `now` (steady seconds) and giving new ids a name.
  std::array<std::string, kMaxFaces> Compose(std::vector<FaceTrack>* tracks, double labelMode,
                                             double now);
  // After composing: take up the Names text (used from the next frame on),
  // decide the atlas, write rows 0..faceCount-1 and set labelUV and
  // fontLabels in `uniforms`. Returns the decision (bind the atlas on unit 7
  // when useAtlas). `writer` may be null: then labels stay built-in.
  LabelAtlasChoice Finish(const std::array<std::string, kMaxFaces>& labels,
                          const LabelSettings& settings, LabelRowWriter* writer,
                          FaceUniformArrays* uniforms);

  const NameBook& Names() const { return names_; }

 private:
  NameBook names_;
};

}  // namespace visagrid
