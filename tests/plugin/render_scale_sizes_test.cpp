// Render Scale keeps the sizes: a look drawn at 50 % puts as much ink on the
// output (the summed colour change its graphics make) as at Full, so labels
// and lines keep their size in output pixels and only grow softer. Each
// render is compared with one at the same scale without the graphic, so the
// scale's own softening of the picture cancels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/visagrid/picture_io.h"

namespace {

const std::string kWork = std::string(OV_BINARY_DIR) + "/tests/plugin/render_scale_sizes_work";
const std::string kAstronaut = std::string(OV_TEST_DATA) + "/astronaut.png";

const char* kQuiet =
    "--set Tint=0 --set Scanlines=0 --set Grain=0 --set Face_Pop=0 --set Scan=0 --set Text_Sway=0 "
    "--set Text_Zoom=0 --set Text_Noise=0 --set Debris=0 ";

visagrid::Picture Render(const std::string& output, const std::string& settings) {
  const std::string command = std::string("'") + VISAGRID_EXE + "' render '" + MODULE_PATH + "' --input '" +
                              kAstronaut + "' --sync --frames 12 --output '" + kWork + "/" + output + "' " +
                              kQuiet + settings + " 2>'" + kWork + "/" + output + ".err'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  visagrid::Picture picture;
  std::string error;
  EXPECT_TRUE(visagrid::LoadPicture(kWork + "/" + output, &picture, &error)) << error;
  return picture;
}

// The summed absolute colour difference, in 8-bit levels.
double Ink(const visagrid::Picture& a, const visagrid::Picture& b) {
  if (a.rgba.size() != b.rgba.size()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
  return sum;
}

// The area of the box around every pixel that changed by more than 24
// levels: a label's size, where its ink is not (a softened glyph's bright
// strokes and dark plate cancel in part).
double Extent(const visagrid::Picture& a, const visagrid::Picture& b) {
  if (a.rgba.size() != b.rgba.size()) return -1;
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
      int change = 0;
      for (int c = 0; c < 3; ++c) change = std::max(change, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
      if (change <= 24) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  return x1 < 0 ? 0 : static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1);
}

enum class Measure { Ink, Extent };

struct Case {
  const char* name;
  const char* drawn;  // settings that draw the graphic
  const char* bare;   // added to leave it out
  Measure measure;
};

double GraphicSize(const Case& c, const std::string& scale) {
  const std::string set = std::string(c.drawn) + " --set Render_Scale=" + scale;
  const std::string stem = std::string(c.name) + "_" + scale;
  const visagrid::Picture drawn = Render(stem + ".png", set);
  const visagrid::Picture bare = Render(stem + "_bare.png", set + " " + c.bare);
  return c.measure == Measure::Ink ? Ink(drawn, bare) : Extent(drawn, bare);
}

class RenderScaleSizes : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { std::system(("rm -rf '" + kWork + "' && mkdir -p '" + kWork + "'").c_str()); }
};

TEST_P(RenderScaleSizes, HalfScaleDrawsAsLargeAsFull) {
  const double full = GraphicSize(GetParam(), "Full");
  const double half = GraphicSize(GetParam(), "50%");
  ASSERT_GT(full, 0) << "nothing drawn";
  // Before the sizes were in output pixels: 2.15 for the box, 1.42 for Measure.
  EXPECT_NEAR(half / full, 1.0, 0.07) << "full " << full << ", 50 % " << half;
  std::printf("%s: full %.0f, 50 %% %.0f, ratio %.3f\n", GetParam().name, full, half, half / full);
}

// Max_Box_Size 0.05 drops the astronaut's face, so nothing is drawn for it.
INSTANTIATE_TEST_SUITE_P(
    Looks, RenderScaleSizes,
    ::testing::Values(
        Case{"box", "--set Style=Surveillance --set Labels=0", "--set Max_Box_Size=0.05", Measure::Ink},
        Case{"hex_label", "--set Style=Surveillance --set Labels=1", "--set Labels=0", Measure::Extent},
        Case{"card", "--set 'Style=Face Card'", "--set Max_Box_Size=0.05", Measure::Ink},
        Case{"measure", "--set Style=Measure", "--set Max_Box_Size=0.05", Measure::Ink}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

}  // namespace
