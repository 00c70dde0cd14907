/*
 * Caches the presence check, so later environment changes have no effect.
 */
#include "plugin/core/sync_mode.h"

#include "platform/platform.h"

namespace visagrid {

bool FaceSyncMode() {
  static const bool on = platform::GetEnv("FX_FACE_SYNC").has_value();
  return on;
}

}  // namespace visagrid
