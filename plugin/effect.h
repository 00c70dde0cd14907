// The module's effect. For now it passes its input through unchanged, built
// on the effect framework so that the framework parameters, the pipeline and
// Studio 3D already reach the host.
#pragma once
#include "framework/fx_base.h"

namespace visagrid {

class ModuleEffect : public fx::FXBase {
 public:
  ModuleEffect();
};

}  // namespace visagrid
