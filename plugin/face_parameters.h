// The Face effect's own 39 parameters, in host order.
#pragma once
#include "ffgl/quickstart.h"
#include "plugin/core/face_reach.h"

namespace visagrid {

// The parameters the effect reads on the CPU; the rest only reach the shader.
struct FaceParams {
  ffglqs::OptionParam style, detection, font, labelMode;
  ffglqs::RangeParam boxPad, minConfidence, maxBoxSize, smooth;
  ffglqs::BoolParam strictFaces;
  ffglqs::TextParam names;
  ffglqs::RangeParam cardSize, cardAspect, cardTilt, cardSpacing;
  ffglqs::RangeParam clones;
  // What the looks' reach on screen depends on.
  ffglqs::RangeParam lineWidth, labelSize, textZoom, textSway, textNoise, bandLength, zoom, offset, veilWidth,
      veilHeight;
  ffglqs::BoolParam labels;
};

// This frame's values of the parameters the reach depends on.
ReachParams FaceReachParams(const FaceParams& params);

// Adds parameters 1 to 39; the Font elements are the font catalogue's names.
FaceParams AddFaceParameters(ffglqs::Plugin& plugin);

}  // namespace visagrid
