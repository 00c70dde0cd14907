// Fixed sizes shared by the detector hand-off, the tracker and the shader's
// per-face arrays.
#pragma once

namespace visagrid {

// Faces the shader can draw at once (its MAXF); also the most tracks kept.
constexpr int kMaxFaces = 24;
// Detector records read from one result; the rest are dropped.
constexpr int kMaxDetectionsPerResult = 64;

}  // namespace visagrid
