/*
 * Turns face tracks into label strings and, when the atlas is chosen, into drawn rows with texture
 * rectangles. Compose runs first and its array is handed to Finish. Entry i of that array, atlas
 * row i and the four labelUV floats from 4 * i belong to the same face.
 */
#include "plugin/core/face_labels.h"

#include <algorithm>

namespace visagrid {

std::array<float, 4> LabelUV(int row, int widthPx) {
  const float atlasHeight = static_cast<float>(kLabelAtlasRowHeight * kLabelAtlasRows);
  // Widths under 8, including 0 for empty text, give 1/128, which equals 8/1024, so there is no
  // jump at the threshold.
  const float u1 = widthPx >= kMinLabelPixels
                       ? static_cast<float>(widthPx) / static_cast<float>(kLabelAtlasWidth)
                       : 1.0f / 128.0f;
  // Row 1 of the 1152-pixel-high atlas spans 48/1152 to 96/1152.
  return {0.0f, static_cast<float>(kLabelAtlasRowHeight * row) / atlasHeight, u1,
          static_cast<float>(kLabelAtlasRowHeight * row + kLabelAtlasRowHeight) / atlasHeight};
}

std::array<std::string, kMaxFaces> FaceLabels::Compose(std::vector<FaceTrack>* tracks,
                                                       double labelMode, double now) {
  std::array<std::string, kMaxFaces> labels;
  const size_t n = std::min(tracks->size(), static_cast<size_t>(kMaxFaces));
  for (size_t i = 0; i < n; ++i) {
    FaceTrack& t = (*tracks)[i];
    // Must come before the texts, which are built from the read-outs.
    RefreshReadouts(&t, now);
    const std::string idText = IdText(t.id, t.readScore);
    const std::string xyText = XYText(t.readX, t.readY);
    // Every face gets its name index when first labelled, whatever the mode.
    const std::string name = names_.NameFor(t.id, idText);
    labels[i] = ComposeLabel(labelMode, name, idText, xyText);
  }
  // Gets the whole list, including tracks past the label limit.
  names_.KeepOnly(*tracks);
  return labels;
}

LabelAtlasChoice FaceLabels::Finish(const std::array<std::string, kMaxFaces>& labels,
                                    const LabelSettings& settings, LabelRowWriter* writer,
                                    FaceUniformArrays* u) {
  names_.SetNamesText(settings.namesText);
  // Cleared before the early return, so no rectangles from an earlier frame remain.
  u->labelUV.fill(0.0f);
  u->fontLabels = 0.0f;
  LabelAtlasChoice choice =
      DecideLabelAtlas(settings.labelMode, settings.font, settings.style, settings.catalogueSize);
  // Also changes the returned decision, so the caller sees useAtlas false.
  if (!writer) choice.useAtlas = false;
  if (!choice.useAtlas) return choice;
  writer->Create(kLabelAtlasWidth, kLabelAtlasRowHeight, kLabelAtlasRows);
  const int n = std::min(u->faceCount, kMaxFaces);
  for (int i = 0; i < n; ++i) {
    const int width = writer->SetRow(i, choice.fontIndex, labels[static_cast<size_t>(i)]);
    const std::array<float, 4> uv = LabelUV(i, width);
    std::copy(uv.begin(), uv.end(), u->labelUV.begin() + i * 4);
  }
  u->fontLabels = 1.0f;
  return choice;
}

}  // namespace visagrid
