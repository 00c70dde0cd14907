/*
 * Drives the face tracker with hand-made detections and checks how it matches them to tracks,
 * smooths them, fades them and drops them. Each update either carries a detector result, which may
 * be empty, or a null pointer for a frame without a new one, and only a result can change a
 * track's miss count. Alpha and smoothing advance by a fixed fraction per update, so the expected
 * values follow from counting calls. Tests that loop over cases build a new tracker for each,
 * because tracks and ids carry over between updates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin/core/face_tracker.h"

namespace visagrid {
namespace {

// Builds a detection whose landmarks are fixed fractions of its box, so shifting the box shifts
// them by the same amount, which the smoothing test relies on. For a box from 0.2 to 0.4 both
// ways, the eyes land at x 0.26 and 0.34, y 0.33.
DetectionRecord Face(float x0, float y0, float x1, float y1, float confidence = 0.9f) {
  DetectionRecord d;
  d.x0 = x0;
  d.y0 = y0;
  d.x1 = x1;
  d.y1 = y1;
  d.confidence = confidence;
  const float cx = (x0 + x1) * 0.5f, w = x1 - x0, h = y1 - y0;
  d.eyes = {cx - 0.2f * w, y0 + 0.65f * h, cx + 0.2f * w, y0 + 0.65f * h};
  d.noseMouth = {cx, y0 + 0.45f * h, cx, y0 + 0.25f * h};
  return d;
}

std::array<float, 4> BoxOf(const DetectionRecord& d) { return {d.x0, d.y0, d.x1, d.y1}; }

class Tracker : public ::testing::Test {
 protected:
  // An empty list still counts as a result, so existing tracks take a miss; that is how the tests
  // below make a face disappear.
  void Feed(const std::vector<DetectionRecord>& result) { tracker.Update(&result, settings); }
  void Frame() { tracker.Update(nullptr, settings); }
  const std::vector<FaceTrack>& tracks() { return tracker.Tracks(); }

  FaceTracker tracker;
  TrackerSettings settings;
};

TEST_F(Tracker, EqualOverlapsGoToTheEarlierDetectionAndTheOtherStartsATrack) {
  Feed({Face(0.375f, 0.375f, 0.625f, 0.625f)});
  ASSERT_EQ(tracks().size(), 1u);
  // Mirror images around the track (binary fractions): identical overlaps.
  const DetectionRecord left = Face(0.25f, 0.375f, 0.5f, 0.625f);
  const DetectionRecord right = Face(0.5f, 0.375f, 0.75f, 0.625f);
  // The tie must be exact or the test would prove nothing about order. The coordinates are
  // multiples of 1/8, which floats hold without rounding, and each candidate covers half of the
  // track.
  ASSERT_EQ(BoxOverlap(tracks()[0].targetBox, BoxOf(left)),
                  BoxOverlap(tracks()[0].targetBox, BoxOf(right)));
  Feed({left, right});
  ASSERT_EQ(tracks().size(), 2u);
  EXPECT_EQ(tracks()[0].targetBox, BoxOf(left));
  EXPECT_EQ(tracks()[1].id, 2);
  EXPECT_EQ(tracks()[1].targetBox, BoxOf(right));
}

// The weaker box is shifted by 0.08 of a 0.2 width and the stronger by 0.01. Both overlap enough
// to match, so taking the first acceptable detection would hand the track to the wrong one.
TEST_F(Tracker, BestOverlapWinsOverAnEarlierWeakerOne) {
  Feed({Face(0.4f, 0.4f, 0.6f, 0.6f)});
  const DetectionRecord weak = Face(0.48f, 0.4f, 0.68f, 0.6f);
  const DetectionRecord strong = Face(0.41f, 0.4f, 0.61f, 0.6f);
  Feed({weak, strong});
  ASSERT_EQ(tracks().size(), 2u);
  EXPECT_EQ(tracks()[0].targetBox, BoxOf(strong));
  EXPECT_EQ(tracks()[1].targetBox, BoxOf(weak));
}

TEST_F(Tracker, OverlapMustExceedFifteenHundredthsStrictly) {
  // The unit box is exactly 1 wide and has to get through the size filter to start a track.
  settings.maxBoxSize = 1.0f;
  struct Case {
    float top;
    bool matches;
  } cases[] = {{0.3f, false}, {0.31f, true}};
  for (const Case& c : cases) {
    FaceTracker fresh;
    const std::vector<DetectionRecord> first = {Face(0, 0, 1, 1)};
    fresh.Update(&first, settings);
    // Inside the unit box: overlap = its area, 0.5 x 0.3 = 0.15 exactly.
    const std::vector<DetectionRecord> next = {Face(0, 0, 0.5f, c.top)};
    if (!c.matches) {
      // Confirms that this case sits on the limit itself, where equality must not match. The other
      // case reaches 0.5 x 0.31 = 0.155.
      ASSERT_EQ(BoxOverlap(fresh.Tracks()[0].targetBox, BoxOf(next[0])), 0.15f);
    }
    fresh.Update(&next, settings);
    // A rejected overlap shows twice: the old track takes a miss and the detection opens a second
    // track.
    EXPECT_EQ(fresh.Tracks()[0].missed, c.matches ? 0 : 1) << c.top;
    EXPECT_EQ(fresh.Tracks().size(), c.matches ? 1u : 2u) << c.top;
  }
}

// The cases come in pairs just below and at the limit. In strict mode a face 0.03 wide passes from
// 0.30 when the minimum is 0.45 and from 0.55 when it is 0.80, while one 0.05 wide needs the full
// minimum.
TEST_F(Tracker, SmallFacesNeedLessConfidenceOnlyInStrictMode) {
  struct Case {
    bool strict;
    float minConfidence;
    float width;
    float confidence;
    bool accepted;
  } cases[] = {
      {true, 0.45f, 0.03f, 0.30f, true},  {true, 0.45f, 0.03f, 0.29f, false},
      {true, 0.45f, 0.05f, 0.44f, false}, {true, 0.45f, 0.05f, 0.45f, true},
      {false, 0.45f, 0.03f, 0.44f, false}, {false, 0.45f, 0.03f, 0.45f, true},
      {true, 0.80f, 0.03f, 0.55f, true},  {true, 0.80f, 0.03f, 0.54f, false},
  };
  for (const Case& c : cases) {
    FaceTracker fresh;
    TrackerSettings s;
    s.strictFaces = c.strict;
    s.minConfidence = c.minConfidence;
    const std::vector<DetectionRecord> result = {
        Face(0.5f, 0.5f, 0.5f + c.width, 0.5f + c.width, c.confidence)};
    fresh.Update(&result, s);
    EXPECT_EQ(fresh.Tracks().size(), c.accepted ? 1u : 0u)
        << "strict " << c.strict << " min " << c.minConfidence << " width " << c.width
        << " confidence " << c.confidence;
  }
}

TEST_F(Tracker, UnconfidentDetectionDoesNotKeepATrackAlive) {
  Feed({Face(0.4f, 0.4f, 0.6f, 0.6f)});
  // The box is identical, so only the confidence of 0.2 can cause the miss. The detection must not
  // open a second track either.
  Feed({Face(0.4f, 0.4f, 0.6f, 0.6f, 0.2f)});
  EXPECT_EQ(tracks()[0].missed, 1);
  EXPECT_EQ(tracks().size(), 1u);
}

TEST_F(Tracker, TooWideDetectionsAreDroppedBeforeAssociation) {
  Feed({Face(0.2f, 0.2f, 0.7f, 0.7f)});
  ASSERT_EQ(tracks().size(), 1u);
  settings.maxBoxSize = 0.45f;
  // Same box as the track, but now too wide: a miss, and no new track.
  Feed({Face(0.2f, 0.2f, 0.7f, 0.7f), Face(0.01f, 0.8f, 0.11f, 0.9f)});
  ASSERT_EQ(tracks().size(), 2u);
  EXPECT_EQ(tracks()[0].missed, 1);
  EXPECT_EQ(tracks()[1].targetBox, BoxOf(Face(0.01f, 0.8f, 0.11f, 0.9f)));
  // A box reaching past both edges is wider than 1 and always dropped.
  settings.maxBoxSize = 1.0f;
  // This box is 1.15 wide, so it is dropped even at the highest limit and both tracks take a miss.
  Feed({Face(-0.1f, 0.1f, 1.05f, 0.9f)});
  EXPECT_EQ(tracks().size(), 2u);
  EXPECT_EQ(tracks()[0].missed, 2);
  EXPECT_EQ(tracks()[1].missed, 1);
}

TEST_F(Tracker, FramesWithoutANewResultKeepMissedButStillSmoothFadeAndAge) {
  Feed({Face(0.4f, 0.4f, 0.6f, 0.6f)});
  Feed({});
  Feed({});
  // A copy, because the updates below change the tracks in place.
  const FaceTrack before = tracks()[0];
  ASSERT_EQ(before.missed, 2);
  for (int i = 0; i < 30; ++i) Frame();
  ASSERT_EQ(tracks().size(), 1u);
  EXPECT_EQ(tracks()[0].missed, 2);
  // After 33 updates in all, the alpha is 1 - 0.82^33, about 0.9986, so two misses have not yet
  // turned the fade around.
  EXPECT_GT(tracks()[0].alpha, 0.99f);
  EXPECT_NEAR(tracks()[0].age, before.age + 30.0f / 60.0f, 1e-4f);
}

// The first detection sets the box directly; the second moves it by the fraction k of the
// distance. With smooth 0.6 the left edge goes from 0.2 to 0.2 + 0.05 x 0.302 = 0.2151, and even
// smooth 0 does not jump all the way. Two updates bring the alpha to 0.3276.
TEST_F(Tracker, SmoothingIsAFixedFractionPerFrame) {
  struct Case {
    float smooth;
    float k;
  } cases[] = {{0.0f, 0.65f}, {0.6f, 0.302f}, {1.0f, 0.07f}};
  for (const Case& c : cases) {
    FaceTracker fresh;
    TrackerSettings s;
    s.smooth = c.smooth;
    const std::vector<DetectionRecord> first = {Face(0.2f, 0.2f, 0.4f, 0.4f)};
    fresh.Update(&first, s);
    const std::vector<DetectionRecord> moved = {Face(0.25f, 0.2f, 0.45f, 0.4f)};
    fresh.Update(&moved, s);
    const FaceTrack& t = fresh.Tracks()[0];
    EXPECT_NEAR(t.box[0], 0.2f + 0.05f * c.k, 1e-5f) << c.smooth;
    EXPECT_NEAR(t.eyes[0], first[0].eyes[0] + 0.05f * c.k, 1e-5f) << c.smooth;
    EXPECT_NEAR(t.noseMouth[2], first[0].noseMouth[2] + 0.05f * c.k, 1e-5f) << c.smooth;
    EXPECT_NEAR(t.alpha, 1.0f - 0.82f * 0.82f, 1e-5f) << "fades in per frame";
  }
}

TEST_F(Tracker, TheTwentyFifthFaceWaitsForAFreeSlot) {
  std::vector<DetectionRecord> crowd;
  // A 5 x 5 grid with a pitch of 0.19 and boxes 0.1 wide, so no two faces overlap and each needs
  // its own track.
  for (int i = 0; i < 25; ++i) {
    const float x = 0.02f + 0.19f * (i % 5);
    const float y = 0.02f + 0.19f * (i / 5);
    crowd.push_back(Face(x, y, x + 0.1f, y + 0.1f));
  }
  Feed(crowd);
  ASSERT_EQ(tracks().size(), 24u);
  EXPECT_EQ(tracks().back().id, 24);
  Feed(crowd);
  EXPECT_EQ(tracks().size(), 24u);
  // The face turned away twice has not used up an id.
  EXPECT_EQ(tracker.NextTrackId(), 25);
  // The first face leaves; once its track is gone the 25th face gets one.
  std::vector<DetectionRecord> withoutFirst(crowd.begin() + 1, crowd.end());
  for (int i = 0; i < 40 && tracks().back().id != 25; ++i) {
    // The full list may only change by losing track 1. A count of 23 is allowed because the slot
    // may be freed in one update and filled in the next.
    ASSERT_TRUE(tracks().front().id == 1 || tracks().size() == 23u) << "no 25th track while full";
    Feed(withoutFirst);
  }
  ASSERT_EQ(tracks().size(), 24u);
  EXPECT_EQ(tracks().front().id, 2);
  EXPECT_EQ(tracks().back().id, 25);
  EXPECT_EQ(tracks().back().targetBox, BoxOf(crowd[24]));
}

TEST_F(Tracker, LostAndFoundFaceGetsANewId) {
  const DetectionRecord face = Face(0.4f, 0.4f, 0.6f, 0.6f);
  Feed({face});
  // The bound keeps a track that is not removed from looping forever; the assertion after it then
  // reports the failure.
  for (int i = 0; i < 60 && !tracks().empty(); ++i) Feed({});
  ASSERT_TRUE(tracks().empty());
  Feed({face});
  ASSERT_EQ(tracks().size(), 1u);
  EXPECT_EQ(tracks()[0].id, 2);
}

TEST_F(Tracker, FadesOutAfterTheFifthMissAndIsRemovedBelowTwoHundredths) {
  const DetectionRecord face = Face(0.4f, 0.4f, 0.6f, 0.6f);
  // Enough matches to bring the alpha practically to 1, so the fade below can be counted from a
  // known start.
  for (int i = 0; i < 120; ++i) Feed({face});
  ASSERT_GT(tracks()[0].alpha, 0.9999f);
  for (int miss = 1; miss <= 4; ++miss) {
    Feed({});
    EXPECT_GT(tracks()[0].alpha, 0.9999f) << "still aiming at full after miss " << miss;
  }
  // From the fifth miss on the alpha loses 18 % per frame: 0.82^19 is still
  // above 0.02, 0.82^20 is below.
  for (int frame = 1; frame <= 19; ++frame) {
    Feed({});
    ASSERT_EQ(tracks().size(), 1u) << "fade frame " << frame;
  }
  // The twentieth fade step comes without a detector result, showing that removal does not wait
  // for one.
  Frame();
  EXPECT_TRUE(tracks().empty());
}

TEST_F(Tracker, AMatchWhileFadingBringsTheFaceBack) {
  const DetectionRecord face = Face(0.4f, 0.4f, 0.6f, 0.6f);
  for (int i = 0; i < 60; ++i) Feed({face});
  // Four misses hold the alpha and four fade it, to about 0.82^4 = 0.45, so the track is still
  // there to be matched and keeps its id.
  for (int i = 0; i < 8; ++i) Feed({});
  const float faded = tracks()[0].alpha;
  ASSERT_LT(faded, 0.7f);
  Feed({face});
  EXPECT_EQ(tracks()[0].missed, 0);
  EXPECT_EQ(tracks()[0].id, 1);
  EXPECT_GT(tracks()[0].alpha, faded);
}

}  // namespace
}  // namespace visagrid
