// The Face effect's own 39 parameters, in host order.
#pragma once
#include "ffgl/quickstart.h"

namespace visagrid {
// Adds parameters 1 to 39; the Font elements are the font catalogue's names.
void AddFaceParameters(ffglqs::Plugin& plugin);
}  // namespace visagrid
