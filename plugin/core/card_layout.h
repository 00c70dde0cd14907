// Face Card layout: cards of faces that would overlap are slid apart
// sideways, and each card's shift eases towards its target over frames,
// remembered by track id. Render thread only.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "plugin/core/face_track.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"

namespace visagrid {

struct CardLayoutSettings {
  double style = kDefaultLook;  // Style (raw value); the layout runs only for Face Card
  float cardSpacing = 1;        // Card_Spacing: share of the full shift applied
  float cardSize = 1;           // Card_Size
  float cardAspect = 0.72f;     // Card_Aspect (width / height)
  float boxPad = 0.25f;         // Box_Pad, to undo the faceBox padding
  int viewportWidth = 0;
  int viewportHeight = 0;
};

class CardLayout {
 public:
  // Fills uniforms->cardOff from uniforms->faceBox / faceInfo (already packed
  // from `tracks`); clears the remembered offsets when the layout is off.
  void Apply(const std::vector<FaceTrack>& tracks, const CardLayoutSettings& settings,
             FaceUniformArrays* uniforms);
  const std::map<int32_t, float>& OffsetById() const { return cardOffsetById_; }

 private:
  std::map<int32_t, float> cardOffsetById_;
};

}  // namespace visagrid
