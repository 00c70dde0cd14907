// The tracker's per-frame step on the render thread: pass Strict_Faces on
// to the worker, take the worker's newest result if one was published since
// the last step, and advance the tracks.
#pragma once
#include "plugin/core/detection_handoff.h"
#include "plugin/core/face_tracker.h"

namespace visagrid {

void UpdateTracker(DetectionHandoff* handoff, FaceTracker* tracker, const TrackerSettings& settings);

}  // namespace visagrid
