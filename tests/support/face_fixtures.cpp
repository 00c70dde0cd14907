/*
 * Builds FaceTrack values by hand, so shader tests need no detector. MakeFace and AstronautFace
 * fill a track with its targets equal to its current points; Placed and Rolled return copies in
 * which only current points move.
 */
#include "face_fixtures.h"

#include <cmath>

namespace testsupport {

using visagrid::FaceTrack;

FaceTrack MakeFace(std::array<float, 4> box, std::array<float, 4> eyes, int32_t id, float alpha) {
  FaceTrack t;
  t.box = t.targetBox = box;
  t.eyes = t.eyesTarget = eyes;
  // Nose at 55% and mouth at 25% of the box's height: a box from y 0.2 to 0.6 puts them at 0.42
  // and 0.30.
  t.noseMouth = t.noseMouthTarget = {(box[0] + box[2]) / 2, (box[1] * 0.45f + box[3] * 0.55f),
                                     (box[0] + box[2]) / 2, (box[1] * 0.75f + box[3] * 0.25f)};
  t.alpha = alpha;
  t.confidence = 0.9f;
  t.age = 2.0f;
  t.id = id;
  return t;
}

FaceTrack AstronautFace() {
  FaceTrack f;
  f.box = f.targetBox = {0.332f, 0.639f, 0.557f, 0.883f};
  f.eyes = f.eyesTarget = {0.385f, 0.781f, 0.475f, 0.781f};
  f.noseMouth = f.noseMouthTarget = {0.430f, 0.750f, 0.433f, 0.711f};
  f.alpha = 1.0f;
  f.id = 1;
  f.confidence = 0.9f;
  f.age = 1.0f;
  return f;
}

FaceTrack Placed(const FaceTrack& face, float cx, float cy, float scale) {
  FaceTrack f = face;
  // Taken from the untouched original. With x from 0.2 to 0.4, cx 0.5 and scale 2, the box becomes
  // 0.3 to 0.7.
  const float ox = (face.box[0] + face.box[2]) * 0.5f, oy = (face.box[1] + face.box[3]) * 0.5f;
  auto move = [&](float* xy) {
    xy[0] = cx + (xy[0] - ox) * scale;
    xy[1] = cy + (xy[1] - oy) * scale;
  };
  for (float* xy : {&f.box[0], &f.box[2], &f.eyes[0], &f.eyes[2], &f.noseMouth[0], &f.noseMouth[2]}) move(xy);
  return f;
}

FaceTrack Rolled(const FaceTrack& face, float angle, float pivotX, float pivotY, float aspect) {
  FaceTrack f = face;
  const float c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](float* xy) {
    // Stretching x by the aspect keeps the turn rigid on screen: at aspect 2, a point 0.1 right of
    // the pivot ends 0.2 above it after a quarter turn.
    const float dx = (xy[0] - pivotX) * aspect, dy = xy[1] - pivotY;
    xy[0] = pivotX + (c * dx - s * dy) / aspect;
    xy[1] = pivotY + s * dx + c * dy;
  };
  for (float* xy : {&f.eyes[0], &f.eyes[2], &f.noseMouth[0], &f.noseMouth[2]}) turn(xy);
  return f;
}

}  // namespace testsupport
