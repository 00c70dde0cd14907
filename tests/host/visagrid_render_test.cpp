// visagrid end to end on the fixture plug-in: the program is run as a user
// runs it and its pictures, reports and exit codes are checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/visagrid/picture_io.h"
#include "visagrid_run.h"

namespace {

const std::string kWork = std::string(OV_BINARY_DIR) + "/tests/host/render_work";
const std::string kAstronaut = std::string(OV_TEST_DATA) + "/astronaut.png";

using Result = testsupport::VisagridResult;

// Runs visagrid with the arguments (already quoted where needed).
Result Visagrid(const std::string& args) { return testsupport::RunVisagrid(VISAGRID_EXE, args, kWork); }

// Quoted for the shell and ending in a space, so callers append the next option directly.
std::string Plugin() { return std::string("'") + FIXTURE_PLUGIN + "' "; }

// Returns the picture even when loading fails, after recording the failure; a function with a
// return value cannot use ASSERT, so the test goes on to its comparison.
visagrid::Picture Load(const std::string& path) {
  visagrid::Picture picture;
  std::string error;
  EXPECT_TRUE(visagrid::LoadPicture(path, &picture, &error)) << error;
  return picture;
}

// Largest channel difference; sizes must match.
int MaxDifference(const visagrid::Picture& a, const visagrid::Picture& b) {
  // 999 is more than two 8-bit channels can differ by, so a wrong size fails whatever tolerance
  // the caller allows.
  if (a.width != b.width || a.height != b.height) return 999;
  int largest = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return largest;
}

// An opaque picture of one colour, as four bytes a pixel: Solid(3, 2, ...) holds 24 bytes.
visagrid::Picture Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  visagrid::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int i = 0; i < width * height; ++i) picture.rgba.insert(picture.rgba.end(), {r, g, b, 255});
  return picture;
}

class VisagridRender : public ::testing::Test {
 protected:
  // Empties the directory once for the whole suite, so pictures left by an earlier run of the
  // program cannot pass for new ones.
  static void SetUpTestSuite() { std::system(("rm -rf '" + kWork + "' && mkdir -p '" + kWork + "'").c_str()); }
};

TEST_F(VisagridRender, PassThroughKeepsThePictureAtAnyTextureAllocationAndInstanceCount) {
  Result plain = Visagrid("render " + Plugin() + "--input '" + kAstronaut + "' --output " + kWork + "/plain.png");
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_LE(MaxDifference(Load(kWork + "/plain.png"), Load(kAstronaut)), 1);

  // 300x200 is no power of two, so --pot gives a 512x256 texture, maxUV < 1.
  const std::string scaled = "--input '" + kAstronaut + "' --size 300x200 ";
  ASSERT_EQ(Visagrid("render " + Plugin() + scaled + "--output " + kWork + "/scaled.png").code, 0);
  Result pot = Visagrid("render " + Plugin() + scaled + "--pot --instances 3 --output " + kWork + "/pot.png");
  ASSERT_EQ(pot.code, 0) << pot.err;
  // The size is checked on the reference itself, because MaxDifference only shows that the two
  // renders agree with each other; both could have ignored --size.
  visagrid::Picture reference = Load(kWork + "/scaled.png");
  EXPECT_EQ(reference.width, 300);
  EXPECT_EQ(reference.height, 200);
  EXPECT_LE(MaxDifference(Load(kWork + "/pot.png"), reference), 1);
}

TEST_F(VisagridRender, ParametersArriveByNameDisplayNameElementAndIndex) {
  const std::string base = "render " + Plugin() + "--input '" + kAstronaut + "' --size 64x64 ";
  ASSERT_EQ(Visagrid(base + "--output " + kWork + "/ref.png").code, 0);
  visagrid::Picture reference = Load(kWork + "/ref.png");
  visagrid::Picture inverted = reference;
  // Every fourth byte is alpha, which inverting must leave alone; a red of 230 becomes 25 while
  // the pixel stays opaque.
  for (size_t i = 0; i < inverted.rgba.size(); ++i)
    if (i % 4 != 3) inverted.rgba[i] = static_cast<uint8_t>(255 - inverted.rgba[i]);
  visagrid::Picture black = Solid(64, 64, 0, 0, 0);

  struct Case {
    std::string sets;
    const visagrid::Picture* expected;
  };
  // The first three rows reach the same option by its name, its display name with the element in
  // another case, and the element's index. The fifth sets text, file and event parameters beside
  // Gain=0: they must be accepted, even with a path that does not exist. The last shows that a
  // later --set replaces an earlier one.
  const Case cases[] = {
      {"--set Mode=Invert", &inverted},
      {"--set 'Render Mode=invert'", &inverted},
      {"--set Mode=1", &inverted},
      {"--set Enabled=false", &black},
      {"--set Gain=0 --set Caption='any text' --set Picture=/no/such.png --set Flash=1", &black},
      {"--set Mode=Invert --set Mode=Pass", &reference},
  };
  for (const Case& c : cases) {
    Result result = Visagrid(base + c.sets + " --output " + kWork + "/set.png");
    // Each case writes the same set.png, so a failed run has to end the test here, or the picture
    // of the case before would be compared.
    ASSERT_EQ(result.code, 0) << c.sets << ": " << result.err;
    EXPECT_LE(MaxDifference(Load(kWork + "/set.png"), *c.expected), 1) << c.sets;
  }
}

TEST_F(VisagridRender, FolderInputLoopsInNameOrderAndResizesTheInstances) {
  const std::string in = kWork + "/in", out = kWork + "/frames/";
  std::system(("mkdir -p '" + in + "'").c_str());
  std::string error;
  ASSERT_TRUE(visagrid::WritePremultipliedPng(in + "/a.png", Solid(3, 2, 255, 0, 0), &error)) << error;
  ASSERT_TRUE(visagrid::WritePremultipliedPng(in + "/b.png", Solid(5, 4, 0, 255, 0), &error)) << error;
  // Three frames from two pictures make the input start over with a.png. No --size is given, so
  // the frames go from 3x2 to 5x4 and back, and both instances have to follow each change.
  Result result = Visagrid("render " + Plugin() + "--input '" + in + "' --frames 3 --instances 2 --output '" + out + "'");
  ASSERT_EQ(result.code, 0) << result.err;
  const visagrid::Picture expected[3] = {Solid(3, 2, 255, 0, 0), Solid(5, 4, 0, 255, 0), Solid(3, 2, 255, 0, 0)};
  for (int frame = 0; frame < 3; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    // No tolerance is needed: the colours use only 0 and 255, and the pictures are shown at their
    // own size.
    EXPECT_EQ(MaxDifference(Load(out + name), expected[frame]), 0) << name;
  }
}

TEST_F(VisagridRender, JsonReportsEveryFrameAndInstanceAndTheHostLog) {
  Result result = Visagrid("render " + Plugin() + "--input '" + kAstronaut +
                           "' --size 40x30 --frames 2 --instances 2 --fps 30 --json");
  ASSERT_EQ(result.code, 0) << result.err;
  nlohmann::json report = nlohmann::json::parse(result.out);
  ASSERT_EQ(report["frames"].size(), 2u);
  // The first frame is at time 0, so the second, at 30 fps, comes one thirtieth of a second later.
  EXPECT_DOUBLE_EQ(report["frames"][1]["time"].get<double>(), 1.0 / 30.0);
  for (const auto& frame : report["frames"]) {
    ASSERT_EQ(frame["instances"].size(), 2u);
    for (const auto& instance : frame["instances"]) {
      EXPECT_EQ(instance["result"], 0);
      EXPECT_GE(instance["ms"].get<double>(), 0.0);
    }
  }
  // Two instances over two frames give two lines, not four: the fixture logs once for each
  // instance, and the report has to keep repeated lines apart.
  EXPECT_EQ(report["log"], nlohmann::json::array({"fixture instance 40x30", "fixture instance 40x30"}));
  // The log also goes to standard error, which leaves standard output as pure JSON for the parse
  // above.
  EXPECT_NE(result.err.find("plugin log: fixture instance 40x30"), std::string::npos) << result.err;
}

TEST_F(VisagridRender, FailuresExitNonZeroNamingTheCallOrTheInput) {
  const std::string base = "render " + Plugin() + "--input '" + kAstronaut + "' --size 16x16 ";
  struct Case {
    std::string args;
    int code;
    const char* message;
  };
  // Exit code 1 stands for a render that failed or was refused, 2 for a command line whose command
  // is unknown. The --no-check-state row uses the same faulty mode as the first and must succeed;
  // its empty message is found in any text, so only its exit code is tested. Mode=7 fails because
  // the option has just four elements, 0 to 3.
  const Case cases[] = {
      {base + "--set 'Mode=Leave Blend On'", 1, "GL state after PROCESS_OPENGL (instance 0, frame 0) differs from the host's: blending is on, expected off"},
      {base + "--set 'Mode=Leave Blend On' --odd-host 'colour mask without alpha'", 1,
       "GL state after PROCESS_OPENGL (instance 0, frame 0) with the host leaving colour mask without alpha differs "
       "from the host's: blending is on, expected off"},
      {base + "--odd-host 'no such state'", 1, "--odd-host expects each, all or one of:\n  pack row length 4096"},
      {base + "--set 'Mode=Leave Blend On' --no-check-state", 0, ""},
      {base + "--set Mode=Fail --frames 2", 1, "PROCESS_OPENGL (instance 0, frame 0) failed: result 0xFFFFFFFF"},
      {base + "--set Nope=1", 1, "--set Nope: the plug-in has no parameter of that name"},
      {base + "--set Mode=7", 1, "is not a value of this option parameter"},
      {base + "--set Gain=lots", 1, "is not a value of this range parameter"},
      {base + "--frames 0", 1, "--frames expects a whole number"},
      {"render '" + kWork + "/missing.so' --input '" + kAstronaut + "'", 1, "cannot load plug-in"},
      {"render '" + kAstronaut + "' --input '" + kAstronaut + "'", 1, "cannot load plug-in"},
      {"render " + Plugin() + "--input '" + kWork + "/missing.png'", 1, "does not exist"},
      {"render " + Plugin() + "--input '" + std::string(OV_SOURCE_DIR) + "/README.md'", 1, "README.md as a video clip"},
      {"frobnicate", 2, "unknown command frobnicate"},
  };
  for (const Case& c : cases) {
    Result result = Visagrid(c.args);
    // EXPECT lets the remaining cases run after one fails, and the arguments in the message tell
    // which it was.
    EXPECT_EQ(result.code, c.code) << c.args << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << "\n" << result.err;
  }
}

TEST_F(VisagridRender, InfoShowsTheParameterTableAsAHostSeesIt) {
  Result result = Visagrid("info " + Plugin() + "--json");
  ASSERT_EQ(result.code, 0) << result.err;
  nlohmann::json expected = nlohmann::json::parse(R"({
    "id": "VGFX", "name": "Visagrid Fixture", "api": [2, 1], "version": [0, 3], "type": "effect",
    "parameters": [
      {"index": 0, "name": "Gain", "display": "Gain", "type": "range", "default": 1, "min": 0, "max": 40, "group": "Look"},
      {"index": 1, "name": "Mode", "display": "Render Mode", "type": "option", "default": 0,
       "elements": ["Pass", "Invert", "Leave Blend On", "Fail"], "group": "Look"},
      {"index": 2, "name": "Enabled", "display": "Enabled", "type": "bool", "default": 1, "group": ""},
      {"index": 3, "name": "Caption", "display": "Caption", "type": "text", "default": "hello", "group": ""},
      {"index": 4, "name": "Picture", "display": "Picture", "type": "file", "default": "",
       "extensions": ["png", "jpg"], "group": ""},
      {"index": 5, "name": "Flash", "display": "Flash", "type": "event", "default": 0, "group": ""}
    ]})");
  // Comparing parsed values ignores spacing, key order and whether a number is written 1 or 1.0,
  // but a missing or extra key, or parameters in another order, fails.
  EXPECT_EQ(nlohmann::json::parse(result.out), expected) << result.out;

  Result table = Visagrid("info " + Plugin());
  ASSERT_EQ(table.code, 0) << table.err;
  EXPECT_NE(table.out.find("Visagrid Fixture  id VGFX  FFGL 2.1  version 0.3  effect  6 parameters"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("Pass | Invert | Leave Blend On | Fail"), std::string::npos) << table.out;
  // The space after 40 matters: it rules out forms such as 40.000, which would otherwise match as
  // well.
  EXPECT_NE(table.out.find("0 .. 40 "), std::string::npos) << "whole numbers in plain digits\n" << table.out;
}

}  // namespace
