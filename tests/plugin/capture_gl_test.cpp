// Frame capture in a real 4.1 core context: the picture drawn down to the
// capture size, read back behind a fence, handed to the worker bottom row
// first, sampled only inside the picture of a padded texture, the caller's
// GL state left as it was, and the handed bytes exactly those drawn while
// the capture reuses its buffers across sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "gl/state.h"
#include "plugin/core/capture_gl.h"
#include "plugin/core/capture_plan.h"
#include "tools/glcontext/gl_context.h"

namespace visagrid {
namespace {

// A 40 x 30 picture in a 64 x 32 texture: lower half blue, upper half red,
// and green in the padding that must never be sampled.
ovgl::Texture PaddedPicture() {
  std::vector<uint8_t> texels(64 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &texels[static_cast<size_t>(y * 64 + x) * 4];
      const bool picture = x < 40 && y < 30;
      p[0] = picture && y >= 15 ? 255 : 0;
      p[1] = picture ? 0 : 255;
      p[2] = picture && y < 15 ? 255 : 0;
      p[3] = 255;
    }
  ovgl::Texture texture = ovgl::MakeTexture();
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

TEST(CaptureGl, HandsTheWorkerTheDownscaledPictureBottomRowFirst) {
  std::string error;
  std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  ovgl::Texture picture = PaddedPicture();
  CaptureInput input{picture.Get(), 40, 30, 64, 32};
  DetectionHandoff handoff;
  FrameCapture capture;
  ASSERT_TRUE(capture.Init(&error)) << error;

  // The caller's state, which the capture must hand back unchanged.
  ovgl::RenderTarget callers;
  ASSERT_TRUE(callers.Create(8, 8, ovgl::TargetFormat::RGBA8));
  ovgl::Buffer callersPack = ovgl::MakeBuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, callers.Fbo());
  glViewport(1, 2, 3, 4);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, callersPack.Get());

  const int64_t ms = 1'000'000;
  capture.Step(&handoff, input, 100, 50, 1.0, false, 1000 * ms);
  ASSERT_TRUE(capture.ReadbackInFlight());
  EXPECT_FALSE(handoff.FramePending()) << "the read-back is collected on a later frame";
  glFinish();
  capture.Step(&handoff, input, 100, 50, 1.0, false, 1010 * ms);
  ASSERT_TRUE(handoff.FramePending());
  EXPECT_FALSE(capture.ReadbackInFlight());

  GLint framebuffer = 0, viewport[4] = {0, 0, 0, 0}, pack = 0, program = -1, alignment = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  EXPECT_EQ(static_cast<GLuint>(framebuffer), callers.Fbo());
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[3], 4);
  EXPECT_EQ(static_cast<GLuint>(pack), callersPack.Get());
  EXPECT_EQ(program, 0);
  EXPECT_EQ(alignment, 4);

  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(handoff.WaitForFrame(&pixels, &width, &height));
  EXPECT_EQ(width, 100);  // 100 x 50 viewport, raised to the 64-pixel minimum height
  EXPECT_EQ(height, 64);
  ASSERT_EQ(pixels.size(), 100u * 64u * 4u);
  auto at = [&](int x, int y) { return &pixels[static_cast<size_t>(y * width + x) * 4]; };
  EXPECT_EQ(at(50, 0)[2], 255) << "bottom row first: the blue half";
  EXPECT_EQ(at(50, 63)[0], 255) << "top row last: the red half";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(at(x, y)[1], 0) << "padding sampled at " << x << "," << y;

  // Worker still busy: no new capture; once published, the next capture
  // waits for the 40 ms spacing.
  capture.Step(&handoff, input, 100, 50, 1.0, false, 1020 * ms);
  EXPECT_FALSE(capture.ReadbackInFlight());
  handoff.Publish({});
  capture.Step(&handoff, input, 100, 50, 1.0, false, 1030 * ms);
  EXPECT_FALSE(capture.ReadbackInFlight());
  capture.Step(&handoff, input, 100, 50, 1.0, false, 1040 * ms);
  EXPECT_TRUE(capture.ReadbackInFlight());

  capture.Release();
  EXPECT_FALSE(capture.ReadbackInFlight());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture of random texels, so bytes left from an earlier capture of
// another picture can never pass for this one.
ovgl::Texture NoisePicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
  for (uint8_t& texel : texels) texel = static_cast<uint8_t>(random());
  ovgl::Texture texture = ovgl::MakeTexture();
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  ovgl::ScopedPixelStore plainTransfer(1);
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

TEST(CaptureGl, HandsTheWorkerExactlyTheBytesDrawnAtEveryBudgetAndSize) {
  std::string error;
  std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  DetectionHandoff handoff;
  FrameCapture capture;
  ASSERT_TRUE(capture.Init(&error)) << error;
  // The host's own pack alignment, which the comparison read must not share.
  glPixelStorei(GL_PACK_ALIGNMENT, 8);

  struct Case {
    int viewportWidth, viewportHeight;
    double detection;  // the Detection element, 0 "Normal (320)" .. 4 "Full (1920)"
  };
  // Largest, smallest and back, odd edges, a row length that is not a
  // multiple of 8 bytes, and an edge raised to the 64-pixel minimum: the two
  // vectors that go round grow, shrink and refill across sizes; the second
  // and fourth captures share a vector and a size (368 x 207).
  const Case cases[] = {
      {1920, 1080, 4}, {1921, 1081, 0}, {333, 777, 2}, {2999, 1685, 0},
      {3001, 1687, 4}, {1001, 3, 1},    {1283, 719, 3}, {1921, 1081, 4},
  };
  const int64_t ms = 1'000'000;
  int64_t now = 1000 * ms;
  unsigned seed = 1;
  std::vector<uint8_t> handed;  // the worker's vector, traded at every pick-up
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewportWidth << " x " << c.viewportHeight << " at " << c.detection);
    ovgl::Texture picture = NoisePicture(c.viewportWidth, c.viewportHeight, seed++);
    const CaptureInput input{picture.Get(), c.viewportWidth, c.viewportHeight, c.viewportWidth, c.viewportHeight};
    handoff.Publish({});  // the worker is done with the previous frame
    capture.Step(&handoff, input, c.viewportWidth, c.viewportHeight, c.detection, false, now);
    ASSERT_TRUE(capture.ReadbackInFlight());
    glFinish();
    now += 50 * ms;
    capture.Step(&handoff, input, c.viewportWidth, c.viewportHeight, c.detection, false, now);
    ASSERT_TRUE(handoff.FramePending());
    now += 50 * ms;

    int width = 0, height = 0;
    ASSERT_TRUE(handoff.WaitForFrame(&handed, &width, &height));
    const CaptureSize size = CaptureSizeFor(c.viewportWidth, c.viewportHeight, c.detection);
    ASSERT_EQ(width, size.width);
    ASSERT_EQ(height, size.height);

    std::vector<uint8_t> drawn(static_cast<size_t>(width) * height * 4);
    {
      ovgl::ScopedFramebufferBinding keep;
      ovgl::ScopedPixelStore plainTransfer(1);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, capture.TargetFramebuffer());
      glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    }
    ASSERT_EQ(handed.size(), drawn.size());
    const auto differs = std::mismatch(handed.begin(), handed.end(), drawn.begin());
    EXPECT_TRUE(differs.first == handed.end())
        << "first differing byte at " << (differs.first - handed.begin()) << " of " << handed.size();
  }
  capture.Release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace visagrid
