// The module's effect. For now it passes its input through unchanged.
#pragma once
#include "ffgl/quickstart.h"

namespace visagrid {

class ModuleEffect : public ffglqs::Effect {
 public:
  ModuleEffect();
};

}  // namespace visagrid
