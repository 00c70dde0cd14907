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
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "two_face_show.h"

namespace {

using BackgroundLink = testsupport::TwoFaceShow;

TEST_F(BackgroundLink, UsedWhereTheContextHasIt) {
  const bool has = ovgl::ContextHasExtension("GL_KHR_parallel_shader_compile") || ovgl::ContextHasExtension("GL_ARB_parallel_shader_compile");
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
