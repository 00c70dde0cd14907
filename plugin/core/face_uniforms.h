// The per-face uniform set of the face shader, packed from the tracks: every
// array has 24 entries and all are uploaded each frame, zero from faceCount
// on. Coordinates are picture texture coordinates (origin bottom-left).
#pragma once
#include <array>
#include <vector>

#include "plugin/core/face_limits.h"
#include "plugin/core/face_track.h"

namespace visagrid {

struct FaceUniformArrays {
  std::array<float, kMaxFaces * 4> faceBox{};    // padded box x0, y0, x1, y1
  std::array<float, kMaxFaces * 4> faceInfo{};   // alpha, id, confidence, age
  std::array<float, kMaxFaces * 4> faceEyes{};   // first eye xy, second eye xy
  std::array<float, kMaxFaces * 4> faceNM{};     // nose xy, mouth centre xy
  std::array<float, kMaxFaces * 4> labelUV{};    // u0, v0 (text top), u1, v1; zero without atlas
  std::array<float, kMaxFaces * 2> cardOff{};    // card shift x, y in P units
  std::array<float, kMaxFaces * 4> faceReach{};  // what the look draws: x0, y0, x1, y1 in P units
  // The slots whose reach may meet each of kReachBands columns (over
  // 0..aspect) and rows (over 0..1), as bits: a pixel tests only the slots
  // of both its column and its row against their rectangles.
  std::array<int, kReachBands> faceColumns{}, faceRows{};
  int faceCount = 0;
  float fontLabels = 0;  // 1 when labels come from the atlas on unit 7

  std::array<float, 4> Box(int i) const;
};

// faceBox, faceInfo, faceEyes, faceNM and faceCount from the first 24 tracks;
// the box is enlarged by Box_Pad around its centre (1 doubles it).
FaceUniformArrays PackFaceUniforms(const std::vector<FaceTrack>& tracks, float boxPad);

}  // namespace visagrid
