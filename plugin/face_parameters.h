// The Face effect's own 39 parameters, in host order.
#pragma once
#include "ffgl/quickstart.h"

namespace visagrid {

// The parameters the effect reads on the CPU; the rest only reach the shader.
struct FaceParams {
  ffglqs::OptionParam style, detection, font, labelMode;
  ffglqs::RangeParam boxPad, minConfidence, maxBoxSize, smooth;
  ffglqs::BoolParam strictFaces;
  ffglqs::TextParam names;
  ffglqs::RangeParam cardSize, cardAspect, cardTilt, cardSpacing;
};

// Adds parameters 1 to 39; the Font elements are the font catalogue's names.
FaceParams AddFaceParameters(ffglqs::Plugin& plugin);

}  // namespace visagrid
