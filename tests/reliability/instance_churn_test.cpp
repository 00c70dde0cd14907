// Instances made and destroyed on the render thread while their workers are
// in the middle of a detection, with the real detector: no hang, no crash, a
// GL release that waits no longer than the detection it interrupts, and never
// more than two detections admitted at once in the process, nor more than
// two detector workspaces held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "detector/facedetect.h"
#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/core/detection_limiter.h"
#include "plugin/core/detector_result.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"
#include "tools/visagrid/picture_io.h"

namespace {

using visagrid::DetectionLimiter;

constexpr int kWidth = 640, kHeight = 360;
constexpr int64_t kPatienceNs = 60'000'000'000;  // a worker that never starts is a failure, not a hang

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// Spins (no GL, no sleep) until `done` or the patience runs out.
template <typename Done>
bool SpinUntil(Done done) {
  const int64_t deadline = platform::SteadyNanoseconds() + kPatienceNs;
  while (!done()) {
    if (platform::SteadyNanoseconds() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Holds every detection slot of the process, so workers that get a frame
// queue behind it; the test lets them in when it is ready to act on the
// detections they start. Rendering under Wine is slow enough that a
// detection otherwise begins and ends inside one render call.
class SlotsHeld {
 public:
  SlotsHeld() {
    const int64_t deadline = platform::SteadyNanoseconds() + kPatienceNs;
    auto givingUp = [deadline] { return platform::SteadyNanoseconds() > deadline; };
    while (held_ < DetectionLimiter::kMaxConcurrent && DetectionLimiter::Process().Acquire(givingUp)) ++held_;
  }
  ~SlotsHeld() { LetGo(); }
  SlotsHeld(const SlotsHeld&) = delete;
  SlotsHeld& operator=(const SlotsHeld&) = delete;

  // False when a slot stayed taken: a detection that never ended or a slot
  // that was never given back.
  bool HoldsAll() const { return held_ == DetectionLimiter::kMaxConcurrent; }
  void LetGo() {
    for (; held_ > 0; --held_) DetectionLimiter::Process().Release();
  }

 private:
  int held_ = 0;
};

class InstanceChurn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    visagrid::Picture astronaut;
    ASSERT_TRUE(visagrid::LoadPicture(std::string(OV_TEST_DATA) + "/astronaut.png", &astronaut, &error)) << error;
    visagrid::Premultiply(&astronaut);
    // The face twice, side by side, on a 640 x 360 frame: real work for the detector.
    const visagrid::Picture face = visagrid::Scaled(astronaut, kHeight, kHeight);
    frame_.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int fx = x % kHeight;
        // GL rows run bottom up.
        std::copy_n(&face.rgba[(static_cast<size_t>(kHeight - 1 - y) * kHeight + fx) * 4], 4,
                    &frame_[(static_cast<size_t>(y) * kWidth + x) * 4]);
      }
    input_ = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, input_.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame_.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    info_ = {kWidth, kHeight, kWidth, kHeight, input_.Get()};
    ASSERT_TRUE(output_.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
  }

  // The detector's own time on this frame at the capture size, measured
  // here, on the render thread: the slowest of three calls.
  double DetectionMs() {
    std::vector<uint8_t> bgr;
    EXPECT_TRUE(visagrid::ConvertRgbaBottomUpToBgr(frame_, kWidth, kHeight, &bgr));
    std::vector<int32_t> result(kFaceDetectBufferBytes / sizeof(int32_t));
    double slowest = 0.0;
    for (int i = 0; i < 3; ++i) {
      const int64_t start = platform::SteadyNanoseconds();
      facedetect_cnn(reinterpret_cast<unsigned char*>(result.data()), bgr.data(), kWidth, kHeight, kWidth * 3);
      slowest = std::max(slowest, Ms(platform::SteadyNanoseconds() - start));
    }
    return slowest;
  }

  std::unique_ptr<visagrid::Face> MakeFace() {
    auto face = std::make_unique<visagrid::Face>();
    for (uint32_t i = 0; i < face->ParamCount(); ++i)
      if (face->ParamAt(i)->Name() == "Detection") face->ParamAt(i)->SetFloat(1.f);  // 640: the whole frame
    EXPECT_EQ(face->InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    return face;
  }

  void Frame(visagrid::Face* face) {
    glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
    glViewport(0, 0, kWidth, kHeight);
    ffgl::TextureInfo* list[1] = {&info_};
    ffgl::ProcessOpenGLRecord record{1, list, output_.Fbo()};
    time_ += 1.0 / 60.0;
    face->SetHostTime(time_);
    EXPECT_EQ(face->ProcessOpenGL(&record), ffgl::kSuccess);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // While the test holds every slot: renders every instance until `count`
  // workers have a frame and queue for a slot. Stops early, and fails, when
  // a detection gets in past the held slots.
  void RenderUntilQueued(const std::vector<std::unique_ptr<visagrid::Face>>& faces, int count) {
    DetectionLimiter& limiter = DetectionLimiter::Process();
    const long long admitted = limiter.Admitted();
    const int64_t deadline = platform::SteadyNanoseconds() + kPatienceNs;
    while (platform::SteadyNanoseconds() < deadline && limiter.Admitted() == admitted) {
      for (const auto& face : faces) Frame(face.get());
      if (limiter.Waiting() >= count) break;
    }
    ASSERT_EQ(limiter.Admitted(), admitted) << "a detection was admitted past the full limit";
    ASSERT_GE(limiter.Waiting(), count) << "the workers never asked for a detection";
  }

  std::unique_ptr<hostgl::Context> context_;
  std::vector<uint8_t> frame_;
  ovgl::Texture input_;
  ovgl::RenderTarget output_;
  ffgl::TextureInfo info_{};
  double time_ = 0.0;
};

TEST_F(InstanceChurn, GlReleaseDuringADetectionWaitsOnlyForThatDetection) {
  const double detectionMs = DetectionMs();
  std::vector<std::unique_ptr<visagrid::Face>> one;
  one.push_back(MakeFace());
  DetectionLimiter& limiter = DetectionLimiter::Process();
  double slowestRelease = 0.0;
  int releases = 0;
  // A try counts when the release began with the detection still running;
  // the render thread can lose the core for longer than a detection.
  for (int attempt = 0; attempt < 10 && releases < 3; ++attempt) {
    {
      SlotsHeld gate;
      ASSERT_TRUE(gate.HoldsAll()) << "a detection slot was never given back";
      ASSERT_NO_FATAL_FAILURE(RenderUntilQueued(one, 1));
      const long long admitted = limiter.Admitted();
      gate.LetGo();
      ASSERT_TRUE(SpinUntil([&] { return limiter.Admitted() != admitted; })) << "the worker never started";
    }
    const bool detecting = limiter.InProgress() == 1;
    const int64_t start = platform::SteadyNanoseconds();
    EXPECT_EQ(one[0]->DeInitGL(), ffgl::kSuccess);
    const double releaseMs = Ms(platform::SteadyNanoseconds() - start);
    EXPECT_EQ(limiter.InProgress(), 0) << "the worker was joined and gave its slot back";
    EXPECT_EQ(limiter.Waiting(), 0);
    if (detecting) {
      slowestRelease = std::max(slowestRelease, releaseMs);
      ++releases;
    }
    ASSERT_EQ(one[0]->InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
  }
  ASSERT_EQ(releases, 3) << "too few releases began during a detection";
  std::printf("GL release during a detection: slowest %.1f ms; the detection alone: %.1f ms\n", slowestRelease,
              detectionMs);
  // The worker runs below normal priority on a shared machine: allow it
  // a slower detection than ours, but not a second detection or a stall.
  EXPECT_LT(slowestRelease, 3.0 * detectionMs + 500.0);
  one.clear();
}

TEST_F(InstanceChurn, InstancesComeAndGoMidDetectionAndTheLimitHolds) {
  constexpr int kInstances = 4;
  DetectionLimiter& limiter = DetectionLimiter::Process();
  std::vector<std::unique_ptr<visagrid::Face>> faces;
  for (int round = 0; round < 4; ++round) {
    while (faces.size() < kInstances) faces.push_back(MakeFace());
    {
      SlotsHeld gate;
      ASSERT_TRUE(gate.HoldsAll()) << "round " << round << ": a detection slot was never given back";
      ASSERT_NO_FATAL_FAILURE(RenderUntilQueued(faces, kInstances)) << "round " << round;
      const long long admitted = limiter.Admitted();
      // More frames while every worker waits: none gets past the full limit.
      for (const auto& face : faces) Frame(face.get());
      EXPECT_EQ(limiter.Admitted(), admitted) << "round " << round << ": admitted past the limit";
      gate.LetGo();
      // Two start detecting, two wait for a slot.
      ASSERT_TRUE(SpinUntil([&] { return limiter.Admitted() - admitted >= DetectionLimiter::kMaxConcurrent; }))
          << "round " << round;
    }
    // Three of four leave, so at least one mid-detection and the others
    // detecting or waiting for a slot: one releases GL first as a host
    // does, two are destroyed with GL still live.
    const size_t stays = static_cast<size_t>(round) % faces.size();
    for (size_t i = 0; i < faces.size(); ++i)
      if (i != stays) {
        if (i == (stays + 1) % faces.size()) faces[i]->DeInitGL();
        faces[i].reset();
      }
    faces.erase(std::remove(faces.begin(), faces.end(), nullptr), faces.end());
    EXPECT_LE(limiter.MostInProgress(), DetectionLimiter::kMaxConcurrent) << "round " << round;
    EXPECT_LE(limiter.WorkspacesHeld(), DetectionLimiter::kMaxConcurrent) << "round " << round;
  }
  for (auto& face : faces) face->DeInitGL();
  faces.clear();
  EXPECT_EQ(limiter.InProgress(), 0);
  EXPECT_EQ(limiter.Waiting(), 0);
  EXPECT_LE(limiter.MostInProgress(), DetectionLimiter::kMaxConcurrent);
  EXPECT_EQ(limiter.WorkspacesHeld(), 0) << "the detector workspaces outlived the last instance";
  std::printf("most detections admitted at once: %d\n", limiter.MostInProgress());
}

}  // namespace
