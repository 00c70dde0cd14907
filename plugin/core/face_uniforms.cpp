/*
 * Flattens the tracks into arrays of four floats per face, with face i at offset i * 4 in each
 * array. List order is kept and tracks beyond the limit are left out; `faceCount` tells how many
 * entries were filled.
 */
#include "plugin/core/face_uniforms.h"

#include <algorithm>

namespace visagrid {

std::array<float, 4> FaceUniformArrays::Box(int i) const {
  const size_t at = static_cast<size_t>(i) * 4;
  return {faceBox[at], faceBox[at + 1], faceBox[at + 2], faceBox[at + 3]};
}

FaceUniformArrays PackFaceUniforms(const std::vector<FaceTrack>& tracks, float boxPad) {
  FaceUniformArrays u;
  const size_t n = std::min(tracks.size(), static_cast<size_t>(kMaxFaces));
  for (size_t i = 0; i < n; ++i) {
    const FaceTrack& t = tracks[i];
    // `boxPad` is the total growth, half on each side: a box 0.2 wide with a pad of 0.5 gains 0.05
    // left and right, becoming 0.3 wide.
    const float padX = (t.box[2] - t.box[0]) * boxPad * 0.5f;
    const float padY = (t.box[3] - t.box[1]) * boxPad * 0.5f;
    const std::array<float, 4> box = {t.box[0] - padX, t.box[1] - padY, t.box[2] + padX,
                                      t.box[3] + padY};
    // The id travels as a float, which is exact up to 16777216.
    const std::array<float, 4> info = {t.alpha, static_cast<float>(t.id), t.confidence, t.age};
    std::copy(box.begin(), box.end(), u.faceBox.begin() + static_cast<std::ptrdiff_t>(i * 4));
    std::copy(info.begin(), info.end(), u.faceInfo.begin() + static_cast<std::ptrdiff_t>(i * 4));
    std::copy(t.eyes.begin(), t.eyes.end(), u.faceEyes.begin() + static_cast<std::ptrdiff_t>(i * 4));
    std::copy(t.noseMouth.begin(), t.noseMouth.end(),
              u.faceNM.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  u.faceCount = static_cast<int>(n);
  return u;
}

}  // namespace visagrid
