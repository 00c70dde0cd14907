// Each face's reach on screen: a rectangle in the look's aspect space (x
// scaled by the aspect, y up) that holds every pixel the look may draw for
// that face. The shader skips a face at a pixel outside its rectangle before
// reading anything else about it, so 24 faces cost little more than 6 where
// they do not overlap. Every bound errs on the large side; a look whose
// drawing is scattered over the frame (Eye Clone's clones) reaches the
// whole plane.
#pragma once
#include <functional>
#include <string>

#include "plugin/core/face_uniforms.h"

namespace visagrid {

struct ReachSettings {
  int look = 0;          // Style index
  int width = 1, height = 1;  // the main pass's size in pixels
  float pixelScale = 1.0f;    // main-pass pixels per output pixel
  // The shader's value of a number or switch parameter by name.
  std::function<float(const std::string&)> param;
};

// Fills u->faceReach for slots 0..faceCount-1 from the other arrays of u.
void ComputeFaceReach(const ReachSettings& settings, FaceUniformArrays* u);

}  // namespace visagrid
