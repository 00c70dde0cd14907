// Synchronous test mode: FX_FACE_SYNC present in the environment (any value,
// even empty). Captures are not spaced, the render thread waits for the
// read-back, the worker, the logo look-up and the label rows, and the
// worker skips the process-wide limit.
#pragma once

namespace visagrid {

// Read once per process, on first call.
bool FaceSyncMode();

}  // namespace visagrid
