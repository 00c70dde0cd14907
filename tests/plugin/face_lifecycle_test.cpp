// A Face instance driven directly on a real GL context with the real
// detector in synchronous mode: frames without input, a resize and a GL
// release followed by a new initialisation all keep the tracked faces and
// their ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"
#include "gl_pictures.h"

namespace {

class FaceLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetEnv("FX_FACE_SYNC", "1");  // read once per process, before the first Face
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    int width = 0, height = 0;
    input_ = testsupport::PhotoTexture8(std::string(OV_TEST_DATA) + "/astronaut.png", &width, &height);
    ASSERT_TRUE(input_) << "astronaut.png";
    info_ = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(width),
             static_cast<uint32_t>(height), input_.Get()};
  }

  // Renders one frame into a host target of the viewport's size.
  uint32_t Frame(visagrid::Face* face, bool withInput) {
    const ffgl::Viewport& v = face->CurrentViewport();
    if (!output_.Valid() || output_.Width() != int(v.width) || output_.Height() != int(v.height)) {
      EXPECT_TRUE(output_.Create(int(v.width), int(v.height), ovgl::TargetFormat::RGBA8));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
    glViewport(0, 0, int(v.width), int(v.height));
    ffgl::TextureInfo* list[1] = {&info_};
    ffgl::ProcessOpenGLRecord record{withInput ? 1u : 0u, withInput ? list : nullptr, output_.Fbo()};
    time_ += 1.0 / 60.0;
    face->SetHostTime(time_);
    const uint32_t result = face->ProcessOpenGL(&record);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
  }

  static std::vector<int32_t> Ids(const visagrid::Face& face) {
    std::vector<int32_t> ids;
    for (const auto& t : face.Tracker().Tracks()) ids.push_back(t.id);
    return ids;
  }

  std::unique_ptr<hostgl::Context> context_;
  ovgl::Texture input_;
  ovgl::RenderTarget output_;
  ffgl::TextureInfo info_{};
  double time_ = 0.0;
};

TEST_F(FaceLifecycle, TracksAndIdsSurviveMissingInputResizeAndGlRelease) {
  auto face = std::make_unique<visagrid::Face>();
  ASSERT_EQ(face->InitGL({0, 0, 256, 256}), ffgl::kSuccess);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(face.get(), true), ffgl::kSuccess);
  const std::vector<int32_t> ids = Ids(*face);
  ASSERT_EQ(ids.size(), 1u) << "the astronaut's face";
  const visagrid::FaceTrack before = face->Tracker().Tracks()[0];

  // No input: nothing is captured, nothing moves, fades or ages.
  EXPECT_EQ(Frame(face.get(), false), ffgl::kFail);
  EXPECT_EQ(face->Tracker().Tracks()[0].age, before.age);
  EXPECT_EQ(face->Tracker().Tracks()[0].alpha, before.alpha);

  // A new output size: the faces stay where they are, in relative terms.
  ASSERT_EQ(face->Resize({0, 0, 320, 180}), ffgl::kSuccess);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(face.get(), true), ffgl::kSuccess);
  EXPECT_EQ(Ids(*face), ids);
  EXPECT_NEAR(face->Tracker().Tracks()[0].box[0], before.box[0], 0.05);

  // GL released and made again: the worker restarts, the tracks stay.
  ASSERT_EQ(face->DeInitGL(), ffgl::kSuccess);
  EXPECT_EQ(Ids(*face), ids);
  ASSERT_EQ(face->InitGL({0, 0, 320, 180}), ffgl::kSuccess);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(face.get(), true), ffgl::kSuccess);
  EXPECT_EQ(Ids(*face), ids);
  EXPECT_GT(face->Tracker().Tracks()[0].age, before.age);
  face->DeInitGL();
}

TEST_F(FaceLifecycle, DestroyingWithoutReleaseStopsTheWorker) {
  auto face = std::make_unique<visagrid::Face>();
  ASSERT_EQ(face->InitGL({0, 0, 128, 128}), ffgl::kSuccess);
  ASSERT_EQ(Frame(face.get(), true), ffgl::kSuccess);
  face.reset();  // joins the worker; a hang or a crash fails the test
}

}  // namespace
