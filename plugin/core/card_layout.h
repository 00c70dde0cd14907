// Face Card layout: every card is kept inside the frame (moved, never
// shrunk; one larger than the frame is centred on it), cards of faces that
// would overlap are slid apart sideways within the frame, and each card's
// sideways shift eases towards its target over frames, remembered by track
// id. Render thread only.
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
  float cardTilt = 0.2f;        // Card_Tilt: a rolled card needs more room
  float boxPad = 0.25f;         // Box_Pad, to undo the faceBox padding
  int viewportWidth = 0;
  int viewportHeight = 0;
};

class CardLayout {
 public:
  // Fills uniforms->cardOff (x and y shifts in P units) from
  // uniforms->faceBox / faceInfo / faceEyes (already packed from `tracks`);
  // clears the remembered offsets when the spacing is off.
  void Apply(const std::vector<FaceTrack>& tracks, const CardLayoutSettings& settings,
             FaceUniformArrays* uniforms);
  const std::map<int32_t, float>& OffsetById() const { return cardOffsetById_; }

 private:
  std::map<int32_t, float> cardOffsetById_;
};

}  // namespace visagrid
