/*
 * Checks the per-frame step that moves detection results from the hand-off into the tracker.
 * UpdateTracker takes a published result once, judged by its sequence number, and passes the
 * strictFaces setting back through the same hand-off for the detecting side to read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin/core/tracker_update.h"

namespace visagrid {
namespace {

DetectionRecord Face(float x0, float y0, float x1, float y1) {
  DetectionRecord d;
  d.x0 = x0, d.y0 = y0, d.x1 = x1, d.y1 = y1;
  d.confidence = 0.9f;
  return d;
}

// The worker's side is played by publishing into the hand-off directly.
TEST(TrackerUpdate, TakesEachPublishedResultOnceAndPassesStrictFacesOn) {
  DetectionHandoff handoff;
  FaceTracker tracker;
  TrackerSettings settings;
  settings.strictFaces = false;

  // With nothing published yet the tracker stays empty, but the setting is passed on all the same.
  UpdateTracker(&handoff, &tracker, settings);
  EXPECT_TRUE(tracker.Tracks().empty());
  EXPECT_FALSE(handoff.StrictFaces());

  handoff.Publish({Face(0.4f, 0.4f, 0.6f, 0.6f)});
  UpdateTracker(&handoff, &tracker, settings);
  ASSERT_EQ(tracker.Tracks().size(), 1u);

  handoff.Publish({});
  for (int frame = 0; frame < 5; ++frame) UpdateTracker(&handoff, &tracker, settings);
  EXPECT_EQ(tracker.Tracks()[0].missed, 1) << "one empty result is one miss, however many frames";

  settings.strictFaces = true;
  // The box moved by just 0.01, so it matches the existing track and resets its miss count.
  handoff.Publish({Face(0.41f, 0.4f, 0.61f, 0.6f)});
  UpdateTracker(&handoff, &tracker, settings);
  EXPECT_EQ(tracker.Tracks()[0].missed, 0);
  EXPECT_TRUE(handoff.StrictFaces());
  EXPECT_EQ(tracker.ConsumedSeq(), handoff.DetectionSeq());
}

}  // namespace
}  // namespace visagrid
