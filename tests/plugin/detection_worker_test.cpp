// The detection worker with the real CNN detector on a real photo: the
// hand-off, the publish in picture coordinates, and the life of a pending
// frame across a stop and a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "detector/facedetect.h"
#include "plugin/core/detection_worker.h"
#include "tools/visagrid/process_memory.h"

namespace visagrid {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The photo as the GL read-back delivers it: RGBA, bottom row first.
struct ReadBack {
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
};

ReadBack LoadAsReadBack(const std::string& path) {
  ReadBack frame;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &frame.width, &frame.height, &channels, 4);
  if (!pixels) return frame;
  const size_t row = static_cast<size_t>(frame.width) * 4;
  frame.rgba.resize(row * static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y)
    std::copy(pixels + row * static_cast<size_t>(frame.height - 1 - y),
              pixels + row * static_cast<size_t>(frame.height - y),
              frame.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  stbi_image_free(pixels);
  return frame;
}

bool WaitUntilPublished(DetectionHandoff& h, int32_t seq) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (h.DetectionSeq() < seq) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// The astronaut's face: upright (eyes above nose above mouth, y up) in the
// upper half of the picture.
void ExpectAstronautFace(DetectionHandoff& handoff, int32_t* consumed) {
  std::vector<DetectionRecord> faces;
  ASSERT_TRUE(handoff.TakeNewDetections(consumed, &faces));
  ASSERT_FALSE(faces.empty());
  const DetectionRecord& face = faces[0];
  EXPECT_GT(face.confidence, 0.5f);
  EXPECT_GT(face.Width(), 0.05f);
  EXPECT_GT(face.Height(), 0.05f);
  EXPECT_GT((face.y0 + face.y1) * 0.5f, 0.5f);
  const float eyeY = (face.eyes[1] + face.eyes[3]) * 0.5f;
  EXPECT_GT(eyeY, face.noseMouth[1]);
  EXPECT_GT(face.noseMouth[1], face.noseMouth[3]);
  for (float x : {face.eyes[0], face.eyes[2], face.noseMouth[0]}) {
    EXPECT_GT(x, face.x0);
    EXPECT_LT(x, face.x1);
  }
}

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    photo = LoadAsReadBack(std::string(OV_TEST_DATA) + "/astronaut.png");
    ASSERT_FALSE(photo.rgba.empty()) << "astronaut.png missing; run scripts/setup";
  }
  void HandOffPhoto() { handoff.HandOff(std::vector<uint8_t>(photo.rgba), photo.width, photo.height); }

  ReadBack photo;
  DetectionHandoff handoff;
  DetectionWorker worker{handoff, facedetect_cnn_in, false};
  int32_t consumed = 0;
};

TEST_F(Worker, HandedOffFrameIsDetectedAndPublishedInPictureCoordinates) {
  worker.Start();
  HandOffPhoto();
  ASSERT_TRUE(WaitUntilPublished(handoff, 1));
  EXPECT_FALSE(handoff.FramePending());
  ExpectAstronautFace(handoff, &consumed);

  // A frame without faces still completes the hand-shake and advances the count.
  handoff.HandOff(std::vector<uint8_t>(photo.rgba.size(), 0), photo.width, photo.height);
  ASSERT_TRUE(WaitUntilPublished(handoff, 2));
  std::vector<DetectionRecord> faces = {DetectionRecord{}};
  ASSERT_TRUE(handoff.TakeNewDetections(&consumed, &faces));
  EXPECT_TRUE(faces.empty());
  EXPECT_FALSE(handoff.TakeNewDetections(&consumed, &faces));
}

TEST_F(Worker, FramePendingAtStopIsDetectedFirstByTheNextWorker) {
  // Both process-wide slots busy: the worker takes the frame and waits.
  DetectionLimiter& limiter = DetectionLimiter::Process();
  ASSERT_TRUE(limiter.Acquire(nullptr));
  ASSERT_TRUE(limiter.Acquire(nullptr));
  worker.Start();
  HandOffPhoto();
  std::this_thread::sleep_for(milliseconds(50));
  const auto stopStart = Clock::now();
  worker.Stop();
  EXPECT_LT(Clock::now() - stopStart, milliseconds(500));
  limiter.Release();
  limiter.Release();
  EXPECT_TRUE(handoff.FramePending());
  EXPECT_EQ(handoff.DetectionSeq(), 0);

  // A stopped instance keeps what is handed to it.
  worker.Stop();
  EXPECT_TRUE(handoff.FramePending());

  worker.Start();
  ASSERT_TRUE(WaitUntilPublished(handoff, 1));
  EXPECT_FALSE(handoff.FramePending());
  ExpectAstronautFace(handoff, &consumed);
}

TEST_F(Worker, RestartWhileRunningJoinsTheOldWorkerFirst) {
  worker.Start();
  worker.Start();
  HandOffPhoto();
  ASSERT_TRUE(WaitUntilPublished(handoff, 1));
  EXPECT_EQ(handoff.DetectionSeq(), 1);
}

// Every instance release ends a worker and every new instance starts one. The
// last worker to end gives back the detector's workspaces (about 20 MB each
// at this size).
TEST_F(Worker, WorkersThatEndGiveTheirDetectorMemoryBack) {
  auto oneWorkerLife = [&](int32_t seq) {
    worker.Start();
    HandOffPhoto();
    ASSERT_TRUE(WaitUntilPublished(handoff, seq));
    EXPECT_EQ(DetectionLimiter::Process().WorkspacesHeld(), 1);
    worker.Stop();
    EXPECT_EQ(DetectionLimiter::Process().WorkspacesHeld(), 0);
  };
  ASSERT_NO_FATAL_FAILURE(oneWorkerLife(1));  // networks built, heap settled
  const uint64_t before = ResidentBytes();
  for (int32_t seq = 2; seq <= 5; ++seq) ASSERT_NO_FATAL_FAILURE(oneWorkerLife(seq));
  const double growthMb = (static_cast<double>(ResidentBytes()) - static_cast<double>(before)) / (1024.0 * 1024.0);
  std::printf("resident growth over four worker lives: %.1f MB\n", growthMb);
  EXPECT_LT(growthMb, 8.0) << "a worker's detector memory stayed behind";
}

}  // namespace
}  // namespace visagrid
