// The specialised programs linking on the driver's threads: while a
// variant is still linking the general program draws, and the frames it
// draws are the frames the variant draws (as closely as general and
// specialised programs ever agree), through the switch to the variant
// mid-show (faces arriving too), after which they are the same bytes. Two Face instances watch the same show
// with the real detector in synchronous mode; one of them is held on the
// general program for its first frames, as a slow driver would hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"
#include "gl_pictures.h"

namespace {

constexpr int kWidth = 256, kHeight = 144;

bool ContextHas(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i)
    if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))), name) == 0)
      return true;
  return false;
}

class BackgroundLink : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetEnv("FX_FACE_SYNC", "1");  // read once per process, before the first Face
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    int width = 0, height = 0;
    astronaut_ = testsupport::PhotoTexture8(std::string(OV_TEST_DATA) + "/astronaut.png", &width, &height);
    ASSERT_TRUE(astronaut_) << "astronaut.png";
    astronautInfo_ = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height), astronaut_.Get()};
    std::vector<uint8_t> ramp(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &ramp[(static_cast<size_t>(y) * kWidth + x) * 4];
        p[0] = static_cast<uint8_t>(x * 255 / kWidth);
        p[1] = static_cast<uint8_t>(y * 255 / kHeight);
        p[2] = static_cast<uint8_t>((x * y) & 255);
        p[3] = 255;
      }
    ramp_ = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, ramp_.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    rampInfo_ = {kWidth, kHeight, kWidth, kHeight, ramp_.Get()};
    ASSERT_TRUE(output_.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
  }

  static void Set(visagrid::Face* face, const std::string& name, float value) {
    for (uint32_t i = 0; i < face->ParamCount(); ++i)
      if (face->ParamAt(i)->Name() == name) face->ParamAt(i)->SetFloat(value);
  }

  std::vector<uint8_t> Frame(visagrid::Face* face, ffgl::TextureInfo* input, double time) {
    glBindFramebuffer(GL_FRAMEBUFFER, output_.Fbo());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ffgl::TextureInfo* list[1] = {input};
    ffgl::ProcessOpenGLRecord record{1, list, output_.Fbo()};
    face->SetHostTime(time);
    EXPECT_EQ(face->ProcessOpenGL(&record), ffgl::kSuccess);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
  }

  std::unique_ptr<hostgl::Context> context_;
  ovgl::Texture astronaut_, ramp_;
  ffgl::TextureInfo astronautInfo_{}, rampInfo_{};
  ovgl::RenderTarget output_;
};

TEST_F(BackgroundLink, UsedWhereTheContextHasIt) {
  const bool has = ContextHas("GL_KHR_parallel_shader_compile") || ContextHas("GL_ARB_parallel_shader_compile");
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "kept synchronous");
    visagrid::Face face;
    face.LinkVariantsInBackground(allowed);
    ASSERT_EQ(face.InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    EXPECT_EQ(face.LinksInBackground(), allowed && has);
    // Synchronous links are all checked at InitGL: the first frame draws
    // with its variant. A background link is only polled, frame by frame,
    // until the variant takes over.
    const int variant = visagrid::Face::MainVariantIndex(visagrid::kDefaultLook, false, true);
    int frames = 0;
    GLuint drawn = 0;
    do {
      Frame(&face, &rampInfo_, frames / 30.0);
      drawn = face.MainProgram();
    } while (face.LinksInBackground() && drawn == face.GeneralProgram() && ++frames < 600);
    if (!face.LinksInBackground()) {
      EXPECT_EQ(frames, 0);
    }
    EXPECT_EQ(drawn, face.MainVariantProgram(static_cast<size_t>(variant)));
    face.DeInitGL();
  }
}

TEST_F(BackgroundLink, FramesBeforeTheLinkEndsDrawWhatTheVariantDraws) {
  // Held past the astronaut's arrival, or only through the face-free start
  // (the variant then changes as she arrives); Eye Clone adds its pre pass
  // and clone tiles.
  struct Case {
    int look;
    float logoPlace;
    int held;
  } cases[] = {{visagrid::kDefaultLook, 1.f, 6}, {visagrid::kLookSurveillance, 4.f, 2},
               {visagrid::kLookEyeClone, 1.f, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Style " + std::to_string(c.look) + ", held " + std::to_string(c.held));
    visagrid::Face reference, face;
    for (visagrid::Face* f : {&reference, &face}) {
      Set(f, "Style", static_cast<float>(c.look));
      Set(f, "Logo_Place", c.logoPlace);
      ASSERT_EQ(f->InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    }
    // The reference's links have ended before its first frame.
    for (size_t i = 0; i < reference.MainVariantCount(); ++i) ASSERT_NE(reference.MainVariantProgram(i), 0u);
    face.HoldVariants(c.held);
    int generalFrames = 0, variantFrames = 0;
    double time = 0.0;
    for (int frame = 0; frame < c.held + 8; ++frame) {
      // Three face-free frames, then the astronaut.
      ffgl::TextureInfo* input = frame >= 3 ? &astronautInfo_ : &rampInfo_;
      time += 1.0 / 30.0;
      const std::vector<uint8_t> expected = Frame(&reference, input, time);
      const std::vector<uint8_t> out = Frame(&face, input, time);
      size_t differing = 0;
      int worst = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        const int d = std::abs(static_cast<int>(out[i]) - static_cast<int>(expected[i]));
        differing += d != 0;
        worst = std::max(worst, d);
      }
      // The general program may round a channel one 8-bit level apart from
      // a variant on a few pixels (the compiler orders a look's float
      // arithmetic differently once its branch is the only one); once the
      // variant draws, every byte is the reference's.
      const bool held = frame < c.held;
      EXPECT_LE(worst, held ? 1 : 0) << "frame " << frame;
      EXPECT_LE(differing, held ? out.size() / 1000 : 0) << "frame " << frame;
      ASSERT_NE(reference.MainProgram(), reference.GeneralProgram()) << "frame " << frame;
      // One program cache: both instances hold the same variant programs.
      if (held) {
        EXPECT_EQ(face.MainProgram(), face.GeneralProgram()) << "frame " << frame;
        ++generalFrames;
      } else {
        EXPECT_EQ(face.MainProgram(), reference.MainProgram()) << "frame " << frame;
        ++variantFrames;
      }
    }
    EXPECT_FALSE(face.Tracker().Tracks().empty()) << "she is tracked by the end";
    EXPECT_EQ(generalFrames, c.held);
    EXPECT_EQ(variantFrames, 8);
    reference.DeInitGL();
    face.DeInitGL();
  }
}

}  // namespace
