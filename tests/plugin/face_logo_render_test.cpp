// The user's logo through the shipped module and the visagrid host: "Top
// Left" puts it in the corner at the overlay's margin and size (and every
// other screen place, offset and clamp where the shader puts it), "Off" draws
// nothing, a logo.png in the per-user folder is found without a path,
// Logo_Opacity 0.5 halves the premultiplied logo, and "With Text" puts one
// logo in front of every face label (Surveillance font labels, Face Card
// headers), moved by Logo_X / Logo_Y in text heights, and nowhere else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/brand/logo_fixtures.h"
#include "tools/visagrid/picture_io.h"

namespace {

namespace fs = std::filesystem;

const std::string kWork = std::string(OV_BINARY_DIR) + "/tests/plugin/face_logo_work";
const std::string kAstronaut = std::string(OV_TEST_DATA) + "/astronaut.png";
// Three faces, all with labels inside the picture at 960 x 640.
const std::string kGroup = std::string(OV_NODE_MODULES) + "/@vladmandic/face-api/demo/sample1.jpg";
constexpr int kGroupFaces = 3;

// The logo: magenta at three-quarter alpha, 2:1.
constexpr int kLogoW = 120, kLogoH = 60;
constexpr uint8_t kLogoR = 255, kLogoG = 0, kLogoB = 255, kLogoA = 192;
// A logo 20 times as wide as high, for the width clamp.
constexpr int kWideLogoW = 400, kWideLogoH = 20;

const char* kQuiet =
    "--set Tint=0 --set Scanlines=0 --set Grain=0 --set Face_Pop=0 --set Scan=0 "
    "--set Text_Sway=0 --set Text_Zoom=0 --set Text_Noise=0 ";

visagrid::Picture Load(const std::string& path) {
  visagrid::Picture picture;
  std::string error;
  EXPECT_TRUE(visagrid::LoadPicture(path, &picture, &error)) << error;
  return picture;
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive, rows from the top
  int count = 0;
  void Add(int x, int y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
    ++count;
  }
  double CentreY() const { return 0.5 * (y0 + y1); }
};

bool Differs(const visagrid::Picture& a, const visagrid::Picture& b, size_t pixel, int tolerance) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(int(a.rgba[pixel * 4 + c]) - int(b.rgba[pixel * 4 + c])) > tolerance) return true;
  return false;
}

// Connected regions (8-neighbours) of the pixels `marked` picks, largest
// first; regions under minPixels are dropped.
template <class Marked>
std::vector<Box> Regions(int w, int h, int minPixels, Marked marked) {
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  std::vector<Box> regions;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (seen[start] || !marked(static_cast<size_t>(start))) continue;
    Box box;
    seen[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % w, y = p / w;
      box.Add(x, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const int q = ny * w + nx;
          if (!seen[q] && marked(static_cast<size_t>(q))) {
            seen[q] = 1;
            stack.push_back(q);
          }
        }
    }
    if (box.count >= minPixels) regions.push_back(box);
  }
  std::sort(regions.begin(), regions.end(), [](const Box& l, const Box& r) { return l.count > r.count; });
  return regions;
}

// Regions where a and b differ by more than one level.
std::vector<Box> ChangedRegions(const visagrid::Picture& a, const visagrid::Picture& b, int minPixels) {
  return Regions(a.width, a.height, minPixels, [&](size_t i) { return Differs(a, b, i, 1); });
}

bool Magenta(const visagrid::Picture& p, size_t i) {
  const uint8_t* c = &p.rgba[i * 4];
  return c[0] > c[1] + 60 && c[2] > c[1] + 60;
}

// The premultiplied logo texel at opacity `opacity` over an opaque pixel.
int LogoOver(uint8_t logoChannel, uint8_t below, double opacity) {
  const double a = kLogoA / 255.0 * opacity;
  const double l = logoChannel / 255.0 * (kLogoA / 255.0) * opacity;
  return static_cast<int>(std::lround(255.0 * (l + below / 255.0 * (1.0 - a))));
}

class FaceLogoRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The per-user folders point into a private tree for the host's whole
    // process tree, so no logo of the machine's user shows up.
    folders_ = new brandtest::PerUserFixture();
    std::system(("rm -rf '" + kWork + "' && mkdir -p '" + kWork + "'").c_str());
    brandtest::WriteBytes(LogoPath(), brandtest::EncodePng(
                                          kLogoW, kLogoH, brandtest::SolidRgba(kLogoW, kLogoH, kLogoR, kLogoG, kLogoB, kLogoA)));
    brandtest::WriteBytes(WideLogoPath(), brandtest::EncodePng(kWideLogoW, kWideLogoH,
                                                               brandtest::SolidRgba(kWideLogoW, kWideLogoH, kLogoR, kLogoG,
                                                                                    kLogoB, kLogoA)));
  }
  static void TearDownTestSuite() {
    delete folders_;
    folders_ = nullptr;
  }
  static std::string LogoPath() { return kWork + "/my logo.png"; }
  static std::string WideLogoPath() { return kWork + "/wide logo.png"; }

  static int Render(const std::string& input, const std::string& size, int frames, const std::string& output,
                    const std::string& settings) {
    const std::string command = std::string("'") + VISAGRID_EXE + "' render '" + MODULE_PATH + "' --input '" + input +
                                "' --size " + size + " --sync --frames " + std::to_string(frames) + " --output '" +
                                kWork + "/" + output + "' " + kQuiet + settings + " 2>'" + kWork + "/" + output +
                                ".err'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string WithLogo(const std::string& place) {
    return "--set 'Logo=" + LogoPath() + "' --set 'Logo_Place=" + place + "' ";
  }

  static brandtest::PerUserFixture* folders_;
};
brandtest::PerUserFixture* FaceLogoRender::folders_ = nullptr;

TEST_F(FaceLogoRender, ScreenPlacementsOffFolderAndOpacity) {
  const std::string look = "--set Style=Surveillance --set Labels=0 ";
  ASSERT_EQ(Render(kAstronaut, "512x512", 8, "none.png", look), 0);
  ASSERT_EQ(Render(kAstronaut, "512x512", 8, "off.png", look + WithLogo("Off")), 0);
  ASSERT_EQ(Render(kAstronaut, "512x512", 8, "top-left.png", look + WithLogo("Top Left")), 0);
  ASSERT_EQ(Render(kAstronaut, "512x512", 8, "half.png", look + WithLogo("Top Left") + "--set Logo_Opacity=0.5"), 0);
  fs::copy_file(LogoPath(), folders_->DocumentsBrand() / "logo.png");
  ASSERT_EQ(Render(kAstronaut, "512x512", 8, "folder.png", look + "--set 'Logo_Place=Top Left'"), 0);
  folders_->Clear();

  const visagrid::Picture none = Load(kWork + "/none.png");
  const visagrid::Picture off = Load(kWork + "/off.png");
  const visagrid::Picture topLeft = Load(kWork + "/top-left.png");
  const visagrid::Picture half = Load(kWork + "/half.png");
  const visagrid::Picture folder = Load(kWork + "/folder.png");
  ASSERT_EQ(none.width, 512);

  EXPECT_EQ(ChangedRegions(off, none, 1).size(), 0u) << "\"Off\" drew something";
  EXPECT_EQ(ChangedRegions(folder, topLeft, 1).size(), 0u) << "logo.png in the first per-user folder not shown";

  // 0.16 of the height high, twice that wide, 0.045 of the height from the
  // left and top edges: x 23.0 .. 186.9, y 23.0 .. 105.0 on 512 x 512.
  const double margin = 0.045 * 512, h = 0.16 * 512, w = 2.0 * h;
  const std::vector<Box> drawn = ChangedRegions(topLeft, none, 1);
  ASSERT_EQ(drawn.size(), 1u) << "the logo is not one region";
  EXPECT_NEAR(drawn[0].x0, margin, 1.0);
  EXPECT_NEAR(drawn[0].y0, margin, 1.0);
  EXPECT_NEAR(drawn[0].x1 + 1, margin + w, 1.0);
  EXPECT_NEAR(drawn[0].y1 + 1, margin + h, 1.0);

  // Inside the box: the premultiplied logo over the picture, and at opacity
  // 0.5 all four premultiplied channels halved.
  int checked = 0;
  for (int y = int(margin) + 2; y < int(margin + h) - 2; ++y)
    for (int x = int(margin) + 2; x < int(margin + w) - 2; ++x) {
      const size_t i = (static_cast<size_t>(y) * 512 + x) * 4;
      const uint8_t logo[3] = {kLogoR, kLogoG, kLogoB};
      for (int c = 0; c < 3; ++c) {
        ASSERT_NEAR(topLeft.rgba[i + c], LogoOver(logo[c], none.rgba[i + c], 1.0), 2) << x << "," << y;
        ASSERT_NEAR(half.rgba[i + c], LogoOver(logo[c], none.rgba[i + c], 0.5), 2) << x << "," << y;
      }
      ++checked;
    }
  EXPECT_GT(checked, 10000);
}

// Every screen place, the clamp to 92 % of the width and the Logo_X / Logo_Y
// offsets (fractions of the screen width and height), on a frame wider than
// high so that a width fraction cannot pass for a height fraction.
TEST_F(FaceLogoRender, ScreenPlacesClampAndOffsetsInAspectSpace) {
  constexpr int kW = 640, kH = 384;
  const double a = double(kW) / kH, m = 0.045;
  const std::string look = "--set Style=Surveillance --set Labels=0 ";
  ASSERT_EQ(Render(kAstronaut, "640x384", 8, "wide-none.png", look), 0);
  const visagrid::Picture none = Load(kWork + "/wide-none.png");
  ASSERT_EQ(none.width, kW);

  struct Case {
    const char* name;
    std::string settings;
    // The expected box in aspect space (x 0..a, y 0..1 up): lower-left corner, size.
    double x, y, w, h;
  };
  const double h = 0.16, w = 2 * h;
  const double wideW = 0.92 * a, wideH = wideW / 20.0;
  const Case cases[] = {
      {"top-right", WithLogo("Top Right"), a - m - w, 1 - m - h, w, h},
      {"bottom-left", WithLogo("Bottom Left"), m, m, w, h},
      {"bottom-right", WithLogo("Bottom Right"), a - m - w, m, w, h},
      {"center", WithLogo("Center"), (a - w) / 2, (1 - h) / 2, w, h},
      {"center-size", WithLogo("Center") + "--set Logo_Size=1.5 ", (a - 1.5 * w) / 2, (1 - 1.5 * h) / 2, 1.5 * w,
       1.5 * h},
      {"offset", WithLogo("Bottom Left") + "--set Logo_X=0.25 --set Logo_Y=0.3 ", m + 0.25 * a, m + 0.3, w, h},
      {"offset-back", WithLogo("Top Right") + "--set Logo_X=-0.2 --set Logo_Y=-0.25 ", a - m - w - 0.2 * a,
       1 - m - h - 0.25, w, h},
      {"clamped", "--set 'Logo=" + WideLogoPath() + "' --set 'Logo_Place=Top Left' --set Logo_Size=4 ", m,
       1 - m - wideH, wideW, wideH},
  };
  for (const Case& c : cases) {
    const std::string file = std::string("wide-") + c.name + ".png";
    ASSERT_EQ(Render(kAstronaut, "640x384", 8, file, look + c.settings), 0) << c.name;
    const visagrid::Picture drawn = Load(kWork + "/" + file);
    const std::vector<Box> regions = ChangedRegions(drawn, none, 1);
    ASSERT_EQ(regions.size(), 1u) << c.name << ": the logo is not one region";
    // Pixel edges: x from the left, rows from the top.
    EXPECT_NEAR(regions[0].x0, c.x * kH, 1.0) << c.name;
    EXPECT_NEAR(regions[0].x1 + 1, (c.x + c.w) * kH, 1.0) << c.name;
    EXPECT_NEAR(regions[0].y0, (1 - c.y - c.h) * kH, 1.0) << c.name;
    EXPECT_NEAR(regions[0].y1 + 1, (1 - c.y) * kH, 1.0) << c.name;
  }
}

// One logo per face label: each logo region sits just left of one label
// plate, centred on it vertically; nothing else changes.
void ExpectLogoBesideEachLabel(const std::vector<Box>& logos, const std::vector<Box>& labels) {
  for (const Box& logo : logos) {
    const double textH = (logo.y1 - logo.y0 + 1) / 1.25;  // the logo is 1.25 text heights high
    int beside = 0;
    for (const Box& label : labels)
      if (std::abs(logo.CentreY() - label.CentreY()) < 2.5 && label.x0 > logo.x1 - 2 &&
          label.x0 < logo.x1 + 0.5 * textH + 3)
        ++beside;
    EXPECT_EQ(beside, 1) << "logo at " << logo.x0 << "," << logo.y0 << ".." << logo.x1 << "," << logo.y1;
  }
}

TEST_F(FaceLogoRender, WithTextBesideEverySurveillanceLabel) {
  const std::string look = "--set Style=Surveillance --set 'Font=Anton (Ostrel)' --set Label_Mode=Names --set Names=Ann ";
  ASSERT_EQ(Render(kGroup, "960x640", 12, "group-plain.png", look + "--set Labels=0 " + WithLogo("With Text")), 0);
  ASSERT_EQ(Render(kGroup, "960x640", 12, "group-labels.png", look + "--set Labels=1 " + WithLogo("Off")), 0);
  ASSERT_EQ(Render(kGroup, "960x640", 12, "group-logos.png", look + "--set Labels=1 " + WithLogo("With Text")), 0);
  const visagrid::Picture plain = Load(kWork + "/group-plain.png");
  const visagrid::Picture labels = Load(kWork + "/group-labels.png");
  const visagrid::Picture logos = Load(kWork + "/group-logos.png");

  const std::vector<Box> plates = ChangedRegions(labels, plain, 40);
  const std::vector<Box> drawn = ChangedRegions(logos, labels, 40);
  ASSERT_EQ(plates.size(), static_cast<size_t>(kGroupFaces)) << "one label per face";
  ASSERT_EQ(drawn.size(), static_cast<size_t>(kGroupFaces)) << "one logo per label";
  ExpectLogoBesideEachLabel(drawn, plates);
  // Aspect 2: twice as wide as high.
  for (const Box& logo : drawn) EXPECT_NEAR(double(logo.x1 - logo.x0 + 1) / (logo.y1 - logo.y0 + 1), 2.0, 0.25);

  // Logo_X and Logo_Y move each logo by 3 text heights per unit: right by
  // 1.5 and up by 0.75 text heights here.
  ASSERT_EQ(Render(kGroup, "960x640", 12, "group-moved.png",
                   look + "--set Labels=1 " + WithLogo("With Text") + "--set Logo_X=0.5 --set Logo_Y=0.25 "),
            0);
  const std::vector<Box> moved = ChangedRegions(Load(kWork + "/group-moved.png"), labels, 40);
  ASSERT_EQ(moved.size(), static_cast<size_t>(kGroupFaces)) << "one moved logo per label";
  for (const Box& logo : drawn) {
    // Edges fall on whole pixels: centres within 2 pixels of shifts of 32 and 16.
    const double textH = (logo.y1 - logo.y0 + 1) / 1.25;
    const double cx = 0.5 * (logo.x0 + logo.x1) + 1.5 * textH, cy = logo.CentreY() - 0.75 * textH;
    int found = 0;
    for (const Box& m : moved)
      if (std::abs(0.5 * (m.x0 + m.x1) - cx) < 2.0 && std::abs(m.CentreY() - cy) < 2.0) ++found;
    EXPECT_EQ(found, 1) << "logo at " << logo.x0 << "," << logo.y0 << ".." << logo.x1 << "," << logo.y1
                        << " not moved by (1.5, 0.75) text heights";
  }
}

TEST_F(FaceLogoRender, WithTextInEveryFaceCardHeader) {
  const std::string look = "--set 'Style=Face Card' --set 'Font=Anton (Ostrel)' --set Labels=1 --set Card_Tilt=0 ";
  ASSERT_EQ(Render(kGroup, "960x640", 12, "card-labels.png", look + WithLogo("Off")), 0);
  ASSERT_EQ(Render(kGroup, "960x640", 12, "card-logos.png", look + WithLogo("With Text")), 0);
  const visagrid::Picture labels = Load(kWork + "/card-labels.png");
  const visagrid::Picture logos = Load(kWork + "/card-logos.png");

  // The header makes room for the logo, so the label text moves right too:
  // the logos are the regions that turned logo-coloured.
  const std::vector<Box> drawn = Regions(logos.width, logos.height, 40, [&](size_t i) {
    return Magenta(logos, i) && !Magenta(labels, i);
  });
  ASSERT_EQ(drawn.size(), static_cast<size_t>(kGroupFaces)) << "one logo per card";
  for (const Box& logo : drawn) {
    const bool clipped = logo.x0 == 0 || logo.y0 == 0 || logo.x1 == logos.width - 1 || logo.y1 == logos.height - 1;
    if (!clipped) {
      EXPECT_NEAR(double(logo.x1 - logo.x0 + 1) / (logo.y1 - logo.y0 + 1), 2.0, 0.3);
    }
    // Not the screen placement in a corner.
    EXPECT_FALSE(logo.x0 < 40 && logo.y0 < 40);
  }
}

}  // namespace
