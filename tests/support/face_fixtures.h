// Faces for the face shader's tests, as the tracker's own FaceTrack, placed
// by hand in picture texture coordinates (0..1, origin bottom-left).
#pragma once
#include <array>
#include <cstdint>

#include "plugin/core/face_track.h"

namespace testsupport {

// A face at box (x0, y0, x1, y1) with its eyes, nose and mouth on the box's
// middle line, seen for two seconds.
visagrid::FaceTrack MakeFace(std::array<float, 4> box, std::array<float, 4> eyes, int32_t id, float alpha = 1.0f);

// The astronaut's face, its box and landmarks read off astronaut.png, fully
// faded in, id 1, seen for one second.
visagrid::FaceTrack AstronautFace();
// The face moved so that its box centre lies at (cx, cy) and scaled about
// that centre.
visagrid::FaceTrack Placed(const visagrid::FaceTrack& face, float cx, float cy, float scale);
// The landmarks turned by angle (radians, counter-clockwise in aspect space)
// about the pivot (texture coordinates); the box stays.
visagrid::FaceTrack Rolled(const visagrid::FaceTrack& face, float angle, float pivotX, float pivotY, float aspect);

}  // namespace testsupport
