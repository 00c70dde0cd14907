// Each face's reach on screen: a rectangle in the look's aspect space (x
// scaled by the aspect, y up) that holds every pixel the look may draw for
// that face. The shader skips a face at a pixel outside its rectangle before
// reading anything else about it, so 24 faces cost little more than 6 where
// they do not overlap. Every bound errs on the large side. Eye Clone's
// reach holds the boxes on the eyes only: its clones, scattered over the
// frame, reach their pixels through the clone tiles (plugin/clone_tiles.h).
#pragma once
#include "plugin/core/face_uniforms.h"

namespace visagrid {

// The parameters a look's reach depends on, as the shader gets them this
// frame (FaceReachParams reads them from the effect's handles).
struct ReachParams {
  float lineWidth = 0, labels = 0, labelSize = 0, boxPad = 0;
  float textZoom = 0, textSway = 0, textNoise = 0;
  float bandLength = 0, zoom = 0, offset = 0, veilWidth = 0, veilHeight = 0;
  float cardSize = 0, cardAspect = 0;
};

struct ReachSettings {
  int look = 0;               // Style index
  int width = 1, height = 1;  // the main pass's size in pixels
  float pixelScale = 1.0f;    // main-pass pixels per output pixel
  ReachParams params;
};

// Fills u->faceReach for slots 0..faceCount-1 from the other arrays of u,
// and the bands that hold each reach (u->faceColumns, u->faceRows).
void ComputeFaceReach(const ReachSettings& settings, FaceUniformArrays* u);

}  // namespace visagrid
