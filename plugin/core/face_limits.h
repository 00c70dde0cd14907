// Fixed sizes shared by the detector hand-off, the tracker and the shader's
// per-face arrays and tables.
#pragma once

namespace visagrid {

// Columns and rows of the grid that narrows down the faces a pixel tests.
constexpr int kReachBands = 64;

// Faces the shader can draw at once (its MAXF); also the most tracks kept.
constexpr int kMaxFaces = 24;
// Detector records read from one result; the rest are dropped.
constexpr int kMaxDetectionsPerResult = 64;
// Eye Clone's most copies of one face's eyes (the Clones parameter's
// maximum): the columns of its layout table, one row per face slot, which
// the pre pass fills (the shader's EYE_CLONES).
constexpr int kEyeClones = 40;

}  // namespace visagrid
