// The programs built for frames with no face tracked draw exactly what the
// programs with the face loops draw. Two Face instances, one of them kept to
// the face-loop programs, watch the same show with the real detector in
// synchronous mode: a picture without a face, the astronaut arriving (the
// frame that finds her must already draw her), and the face-free picture
// again until her track has faded and gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "two_face_show.h"

namespace {

using NoFacePrograms = testsupport::TwoFaceShow;

TEST_F(NoFacePrograms, DrawWhatTheFaceLoopProgramsDraw) {
  // The default look, a look that draws without faces too, and one with a
  // screen logo placement.
  struct Case {
    int look;
    float logoPlace;
  } cases[] = {{visagrid::kDefaultLook, 1.f}, {visagrid::kLookMeasure, 1.f}, {visagrid::kLookSurveillance, 4.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Style " + std::to_string(c.look));
    visagrid::Face reference, face;
    reference.UseNoFacePrograms(false);
    for (visagrid::Face* f : {&reference, &face}) {
      Set(f, "Style", static_cast<float>(c.look));
      Set(f, "Logo_Place", c.logoPlace);
      ASSERT_EQ(f->InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    }
    const int noFaceVariant = visagrid::Face::MainVariantIndex(c.look, c.logoPlace >= 2.f, true);
    const GLuint noFace = face.MainVariantProgram(static_cast<size_t>(noFaceVariant));
    ASSERT_NE(noFace, 0u);
    int noFaceFrames = 0, faceFrames = 0, differing = 0;
    bool found = false, gone = false;
    double time = 0.0;
    for (int frame = 0; frame < 240 && !gone; ++frame) {
      // Three face-free frames, twelve of the astronaut, then face-free again.
      ffgl::TextureInfo* input = frame >= 3 && frame < 15 ? &astronautInfo_ : &rampInfo_;
      time += 1.0 / 30.0;
      const std::vector<uint8_t> expected = Frame(&reference, input, time);
      const std::vector<uint8_t> out = Frame(&face, input, time);
      for (size_t i = 0; i < out.size(); ++i) differing += out[i] != expected[i];
      const bool tracked = !face.Tracker().Tracks().empty();
      EXPECT_EQ(tracked, !reference.Tracker().Tracks().empty());
      if (frame == 3) {
        EXPECT_TRUE(tracked) << "the synchronous frame finds her";
      }
      found = found || tracked;
      gone = found && !tracked;
      (face.MainProgram() == noFace ? noFaceFrames : faceFrames) += 1;
      EXPECT_EQ(face.MainProgram() == noFace, !tracked) << "frame " << frame;
      EXPECT_NE(reference.MainProgram(), noFace);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(gone) << "the track fades and goes";
    EXPECT_GE(noFaceFrames, 4);
    EXPECT_GE(faceFrames, 12);
    reference.DeInitGL();
    face.DeInitGL();
  }
}

}  // namespace
