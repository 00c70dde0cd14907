/*
 * Advances the tracks by one frame with the newest detections, passing null when none arrived so
 * that this stays distinct from an empty result.
 */
#include "plugin/core/tracker_update.h"

#include <vector>

namespace visagrid {

void UpdateTracker(DetectionHandoff* handoff, FaceTracker* tracker, const TrackerSettings& settings) {
  handoff->SetStrictFaces(settings.strictFaces);
  std::vector<DetectionRecord> fresh;
  const bool arrived = handoff->TakeNewDetections(&tracker->ConsumedSeq(), &fresh);
  tracker->Update(arrived ? &fresh : nullptr, settings);
}

}  // namespace visagrid
