// The hand-off's byte trading: the frame's bytes move between the capture,
// the pending slot and the worker without a copy, the capture is never given
// an unread frame to overwrite, and a frame the worker leaves unpublished
// goes back for the next worker.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/core/detection_handoff.h"

namespace visagrid {
namespace {

std::vector<uint8_t> Frame(uint8_t value) { return std::vector<uint8_t>(16 * 8 * 4, value); }

TEST(DetectionHandoff, TheWorkersSpentVectorComesBackToTheCaptureAndAnUnreadFrameNever) {
  DetectionHandoff handoff;
  std::vector<uint8_t> worker = Frame(9);  // the worker's last, detected frame
  const uint8_t* spentStorage = worker.data();

  handoff.HandOff(Frame(1), 16, 8);
  EXPECT_TRUE(handoff.TakeSpareBytes().empty()) << "the unread frame was given to be overwritten";

  int width = 0, height = 0;
  ASSERT_TRUE(handoff.WaitForFrame(&worker, &width, &height));
  EXPECT_EQ(worker, Frame(1));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);

  // While the worker detects, and after it publishes, the capture may refill
  // the vector the worker gave up: the same storage, not a copy.
  std::vector<uint8_t> spare = handoff.TakeSpareBytes();
  EXPECT_EQ(spare.data(), spentStorage);
  EXPECT_EQ(worker, Frame(1)) << "the worker's frame changed under it";
  handoff.Publish({});
  EXPECT_TRUE(handoff.TakeSpareBytes().empty()) << "the spare vector was given twice";
}

TEST(DetectionHandoff, AFrameTheWorkerLeavesUnpublishedGoesToTheNextWorker) {
  DetectionHandoff handoff;
  handoff.HandOff(Frame(1), 16, 8);
  std::vector<uint8_t> first = Frame(7), second;
  int width = 0, height = 0;
  ASSERT_TRUE(handoff.WaitForFrame(&first, &width, &height));
  handoff.ReturnFrame(&first);  // stopped while waiting for a detection slot
  EXPECT_TRUE(handoff.FramePending());
  // Pending and unread again (checked first: a frame still out would block the wait below).
  ASSERT_TRUE(handoff.TakeSpareBytes().empty());
  ASSERT_TRUE(handoff.WaitForFrame(&second, &width, &height));
  EXPECT_EQ(second, Frame(1));

  // Once a newer frame is handed off, a late return does not bring back the old one.
  std::vector<uint8_t> third;
  handoff.HandOff(Frame(2), 16, 8);
  handoff.ReturnFrame(&second);
  ASSERT_TRUE(handoff.WaitForFrame(&third, &width, &height));
  EXPECT_EQ(third, Frame(2));
}

}  // namespace
}  // namespace visagrid
