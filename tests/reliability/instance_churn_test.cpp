// Instances made and destroyed on the render thread while their workers are
// in the middle of a detection, with the real detector: no hang, no crash, a
// GL release that waits no longer than the detection it interrupts, and never
// more than two detections admitted at once in the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

  // Renders every instance until some worker holds a detection slot (or,
  // with `orJustDone`, took one between two looks).
  bool RenderUntilDetecting(const std::vector<std::unique_ptr<visagrid::Face>>& faces, bool orJustDone) {
    const int64_t deadline = platform::SteadyNanoseconds() + kPatienceNs;
    const long long admitted = DetectionLimiter::Process().Admitted();
    auto detecting = [&] {
      return DetectionLimiter::Process().InProgress() > 0 ||
             (orJustDone && DetectionLimiter::Process().Admitted() != admitted);
    };
    while (platform::SteadyNanoseconds() < deadline) {
      for (const auto& face : faces) Frame(face.get());
      // A frame handed over in this round reaches its worker's detector
      // within milliseconds: look for a while before the next round.
      for (int look = 0; look < 50; ++look) {
        if (detecting()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return false;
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
  double slowestRelease = 0.0;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(RenderUntilDetecting(one, false)) << "the worker never started a detection";
    const int64_t start = platform::SteadyNanoseconds();
    EXPECT_EQ(one[0]->DeInitGL(), ffgl::kSuccess);
    slowestRelease = std::max(slowestRelease, Ms(platform::SteadyNanoseconds() - start));
    EXPECT_EQ(DetectionLimiter::Process().InProgress(), 0) << "the worker was joined";
    ASSERT_EQ(one[0]->InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
  }
  std::printf("GL release during a detection: slowest %.1f ms; the detection alone: %.1f ms\n", slowestRelease,
              detectionMs);
  // The worker runs below normal priority on a shared machine: allow it
  // a slower detection than ours, but not a second detection or a stall.
  EXPECT_LT(slowestRelease, 3.0 * detectionMs + 500.0);
  one.clear();
}

TEST_F(InstanceChurn, InstancesComeAndGoMidDetectionAndTheLimitHolds) {
  std::vector<std::unique_ptr<visagrid::Face>> faces;
  for (int round = 0; round < 6; ++round) {
    while (faces.size() < 4) faces.push_back(MakeFace());
    ASSERT_TRUE(RenderUntilDetecting(faces, true)) << "round " << round;
    for (int more = 0; more < 3; ++more)
      for (const auto& face : faces) Frame(face.get());
    // Two leave while their workers may be detecting: one releases GL first
    // as a host does, one is destroyed with GL still live.
    const size_t a = static_cast<size_t>(round) % faces.size();
    faces[a]->DeInitGL();
    faces.erase(faces.begin() + static_cast<long>(a));
    faces.erase(faces.begin() + static_cast<long>((a + 1) % faces.size()));
    EXPECT_LE(DetectionLimiter::Process().MostInProgress(), DetectionLimiter::kMaxConcurrent) << "round " << round;
  }
  for (auto& face : faces) face->DeInitGL();
  faces.clear();
  EXPECT_EQ(DetectionLimiter::Process().InProgress(), 0);
  EXPECT_GE(DetectionLimiter::Process().MostInProgress(), 1);
  EXPECT_LE(DetectionLimiter::Process().MostInProgress(), DetectionLimiter::kMaxConcurrent);
  std::printf("most detections admitted at once: %d\n", DetectionLimiter::Process().MostInProgress());
}

}  // namespace
