// Face end to end through visagrid with the real detector: a synchronous
// render of the astronaut changes only a box outline and its brackets when
// every other graphic is off, and a font label appears above the box.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/visagrid/picture_io.h"

namespace {

const std::string kWork = std::string(OV_BINARY_DIR) + "/tests/plugin/face_render_work";
const std::string kAstronaut = std::string(OV_TEST_DATA) + "/astronaut.png";

int Render(const std::string& output, const std::string& settings) {
  const std::string command = std::string("'") + VISAGRID_EXE + "' render '" + MODULE_PATH + "' --input '" +
                              kAstronaut + "' --sync --frames 12 --output '" + kWork + "/" + output + "' " +
                              settings + " 2>'" + kWork + "/" + output + ".err'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

visagrid::Picture Load(const std::string& path) {
  visagrid::Picture picture;
  std::string error;
  EXPECT_TRUE(visagrid::LoadPicture(path, &picture, &error)) << error;
  return picture;
}

struct Changes {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // bounding box, rows from the top
  int count = 0;
  bool Inside(int x, int y, int inset) const {
    return x > x0 + inset && x < x1 - inset && y > y0 + inset && y < y1 - inset;
  }
};

bool Changed(const visagrid::Picture& a, const visagrid::Picture& b, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
  for (int c = 0; c < 4; ++c)
    if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 1) return true;
  return false;
}

Changes FindChanges(const visagrid::Picture& out, const visagrid::Picture& in) {
  Changes c;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      if (Changed(out, in, x, y)) {
        c.x0 = std::min(c.x0, x);
        c.x1 = std::max(c.x1, x);
        c.y0 = std::min(c.y0, y);
        c.y1 = std::max(c.y1, y);
        ++c.count;
      }
  return c;
}

class FaceRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::system(("rm -rf '" + kWork + "' && mkdir -p '" + kWork + "'").c_str()); }
};

const char* kQuiet =
    "--set Style=Surveillance --set Tint=0 --set Scanlines=0 --set Grain=0 --set Face_Pop=0 --set Scan=0 ";

TEST_F(FaceRender, OnlyTheBoxOutlineAndBracketsChangeWithEverythingElseOff) {
  ASSERT_EQ(Render("outline.png", std::string(kQuiet) + "--set Labels=0"), 0);
  const visagrid::Picture in = Load(kAstronaut);
  const visagrid::Picture out = Load(kWork + "/outline.png");
  ASSERT_EQ(out.width, in.width);
  const Changes c = FindChanges(out, in);
  ASSERT_GT(c.count, 0) << "no face drawn";
  // The face (about x 157..254, y 63..160 in this 512 px picture) padded by
  // Box_Pad, with brackets just outside.
  EXPECT_LT(c.x0, 157);
  EXPECT_GT(c.x1, 254);
  EXPECT_LT(c.y0, 63);
  EXPECT_GT(c.y1, 160);
  EXPECT_LT(c.x1 - c.x0, 220);
  EXPECT_LT(c.y1 - c.y0, 220);
  // Outline 2 px inside the box, brackets 6 px outside: nothing further in.
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      if (c.Inside(x, y, 12)) {
        ASSERT_FALSE(Changed(out, in, x, y)) << "inside the box at " << x << "," << y;
      }
  const int perimeter = 2 * ((c.x1 - c.x0) + (c.y1 - c.y0));
  EXPECT_LT(c.count, perimeter * 10) << "more than lines and brackets changed";
}

TEST_F(FaceRender, FontLabelWithANameSitsAboveTheBox) {
  ASSERT_EQ(Render("quiet.png", std::string(kQuiet) + "--set Labels=0"), 0);
  ASSERT_EQ(Render("named.png", std::string(kQuiet) +
                                    "--set Labels=1 --set 'Font=Anton (Ostrel)' --set Label_Mode=Names --set Names=Ann "
                                    "--set Text_Sway=0 --set Text_Zoom=0 --set Text_Noise=0"),
            0);
  const visagrid::Picture quiet = Load(kWork + "/quiet.png");
  const visagrid::Picture named = Load(kWork + "/named.png");
  const Changes box = FindChanges(quiet, Load(kAstronaut));
  const Changes label = FindChanges(named, quiet);
  ASSERT_GT(label.count, 0) << "no label drawn";
  // Above the box (rows counted from the top), roughly over its middle.
  EXPECT_LT(label.y1, box.y0 + 4);
  EXPECT_GT(label.x1, (box.x0 + box.x1) / 2);
  EXPECT_LT(label.x0, (box.x0 + box.x1) / 2);
}

}  // namespace
