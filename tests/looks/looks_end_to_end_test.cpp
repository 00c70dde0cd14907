// Measure, Mesh, Feature Hack and Flower Veil end to end: the module loaded
// by visagrid, the real detector finding the astronaut's face in sync mode,
// the look drawn around it; and every look on a transparent picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "plugin/core/looks.h"
#include "tools/visagrid/picture_io.h"

namespace {

const std::string kWork = std::string(OV_BINARY_DIR) + "/tests/looks/looks_end_to_end";
const std::string kAstronaut = std::string(OV_TEST_DATA) + "/astronaut.png";

// Renders the astronaut (or another input) at 256 x 256 after enough frames
// for the face to be found and faded in; returns the output picture.
visagrid::Picture Render(const std::string& sets, const std::string& input = kAstronaut, int frames = 12) {
  const std::string out = kWork + "/out.png";
  std::remove(out.c_str());
  const std::string command = std::string("'") + VISAGRID_EXE + "' render '" + OSTREL_PLUGIN + "' --sync --input '" +
                              input + "' --size 256x256 --frames " + std::to_string(frames) + " " + sets +
                              " --output '" + out + "' >'" + kWork + "/log' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  visagrid::Picture picture;
  std::string error;
  EXPECT_TRUE(visagrid::LoadPicture(out, &picture, &error)) << error;
  return picture;
}

// Largest channel difference inside the pixel rectangle [x0, x1) x [y0, y1)
// (rows top first, as in the files).
int Difference(const visagrid::Picture& a, const visagrid::Picture& b, int x0, int y0, int x1, int y1) {
  int largest = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t i = (static_cast<size_t>(y) * a.width + x) * 4 + c;
        largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
      }
  return largest;
}

// The astronaut as the host hands it over at 256 x 256: what a look leaves
// untouched.
visagrid::Picture Plain() {
  visagrid::Picture picture;
  std::string error;
  EXPECT_TRUE(visagrid::LoadPicture(kAstronaut, &picture, &error)) << error;
  return visagrid::Scaled(picture, 256, 256);
}

class LooksRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::system(("rm -rf '" + kWork + "' && mkdir -p '" + kWork + "'").c_str()); }
};

TEST_F(LooksRender, EachLookDrawsAroundTheFoundFaceAndNowhereElse) {
  // The astronaut's face lies in the upper middle; the lower right corner
  // (her helmet) is far from every look's reach.
  const visagrid::Picture plain = Plain();
  for (const char* sets : {"--set Style=Measure", "--set 'Style=Feature Hack'", "--set 'Style=Flower Veil'",
                           "--set Style=Mesh --set Tint=0"}) {
    const visagrid::Picture out = Render(sets);
    ASSERT_EQ(out.width, 256) << sets;
    EXPECT_GT(Difference(out, plain, 64, 16, 192, 112), 60) << sets << ": nothing drawn over the face";
    EXPECT_LE(Difference(out, plain, 200, 200, 256, 256), 1) << sets << ": drawn far from the face";
  }
}

TEST_F(LooksRender, MeshAtTintOneIsBlackAndWhiteAndDensityZeroDrawsNoVeil) {
  const visagrid::Picture grey = Render("--set Style=Mesh --set Tint=1");
  ASSERT_EQ(grey.width, 256);
  int coloured = 0;
  for (size_t i = 0; i < grey.rgba.size(); i += 4)
    coloured += std::abs(int(grey.rgba[i]) - int(grey.rgba[i + 1])) > 1 ||
                std::abs(int(grey.rgba[i + 1]) - int(grey.rgba[i + 2])) > 1;
  EXPECT_EQ(coloured, 0);

  const visagrid::Picture none = Render("--set 'Style=Flower Veil' --set Density=0");
  EXPECT_LE(Difference(none, Plain(), 0, 0, 256, 256), 1);
}

TEST_F(LooksRender, EveryLookLeavesATransparentPictureTransparent) {
  visagrid::Picture clear;
  clear.width = clear.height = 64;
  clear.rgba.assign(64 * 64 * 4, 0);
  std::string error;
  const std::string input = kWork + "/clear.png";
  ASSERT_TRUE(visagrid::WritePremultipliedPng(input, clear, &error)) << error;
  for (const visagrid::LookEntry& look : visagrid::kLooks) {
    const visagrid::Picture out = Render("--set Style=" + std::to_string(look.look), input, 3);
    ASSERT_EQ(out.width, 256) << look.name;
    int visible = 0;
    for (size_t i = 3; i < out.rgba.size(); i += 4) visible += out.rgba[i] != 0;
    EXPECT_EQ(visible, 0) << look.name;
  }
}

}  // namespace
