// Everything a careless or hostile host can hand the shipped module through
// plugMain: odd viewports, odd input records, non-numbers and out-of-range
// values for every parameter, huge and broken texts, broken logo paths and a
// font folder of broken fonts. Every call must give a defined result, the
// output must stay valid premultiplied colour and the GL state must come
// back as the host left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "gl/objects.h"
#include "platform/platform.h"
#include "plugin/core/looks.h"
#include "plugin_module.h"
#include "tests/labels/font_fixtures.h"
#include "tools/glcontext/gl_context.h"
#include "tools/visagrid/gl_state_check.h"
#include "tools/visagrid/odd_host.h"
#include "tools/visagrid/picture_io.h"

namespace {

using testsupport::PluginModule;
namespace fs = std::filesystem;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What the module reports about one parameter. The range stays 0 to 1 when the module gives none,
// and defaultValue stays 0 for texts and files.
struct Parameter {
  uint32_t index;
  std::string name;
  uint32_t type;
  float min = 0.f, max = 1.f, defaultValue = 0.f;
  std::vector<float> elementValues;
};

// A folder of fonts that are broken in the ways a user's font folder can
// be: random bytes, cut short, tables pointing past the end, a collection
// header promising thousands of faces, and well-named faces whose outline,
// mapping and metric tables are garbage, so they reach the catalogue and
// fail only when a label is drawn with them.
void WriteBrokenFonts(const fs::path& folder) {
  using namespace fixtures;
  // The fixed seed makes the noise the same in each run. The bytes come from bits 16 to 23 of the
  // generator state, because the low bits of such a generator repeat after short periods.
  Bytes noise(4096);
  uint32_t seed = 12345;
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  WriteBytes(folder / "noise.ttf", noise);
  WriteBytes(folder / "empty.ttf", {});
  const Bytes real = FamilyFont(u"Broken Cut");
  // Keeping the first third leaves a table directory that still describes data the file no longer
  // holds.
  WriteBytes(folder / "cut.ttf", Bytes(real.begin(), real.begin() + static_cast<long>(real.size() / 3)));
  Bytes pastEnd = FamilyFont(u"Broken Offsets");
  // The table count sits at byte 4 and the 16-byte table records start at byte 12, each with its
  // offset field 8 bytes in; for table 2 that is byte 12 + 32 + 8 = 52. The new offset lies far
  // past the end, and adding a length of 256 or more to it overflows 32 bits. The name table is
  // spared so that the family name can still be read.
  const uint16_t tables = Be16(&pastEnd[4]);
  for (uint16_t t = 0; t < tables; ++t)
    if (std::memcmp(&pastEnd[12 + 16 * t], "name", 4) != 0) Set32(&pastEnd, 12 + 16 * t + 8, 0xFFFFFF00u);
  WriteBytes(folder / "offsets.ttf", pastEnd);
  // The header claims 4294967295 faces, yet 64 bytes leave room for 13 offsets after the 12-byte
  // header, and those are filled with 0x7F bytes that point outside the file.
  Bytes collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  collection.resize(64, 0x7F);
  WriteBytes(folder / "collection.ttc", collection);
  const char* garbled[] = {"glyf", "loca", "cmap", "hmtx", "hhea", "head", "maxp"};
  int n = 0;
  for (const char* tag : garbled) {
    // The letter gives each file its own family name, Broken A to Broken G, so that they do not
    // share one name in the catalogue.
    Face face = ParseFace(FamilyFont(u"Broken " + std::u16string(1, static_cast<char16_t>(u'A' + n))));
    if (Bytes* table = face.Find(tag)) {
      // The bytes run 255, 253, 251, 249, 254 and so on, staying within 249 to 255. Read as
      // big-endian 16-bit numbers they are huge when unsigned and slightly negative when signed,
      // which strains counts, offsets and metrics alike.
      for (size_t i = 0; i < table->size(); ++i) (*table)[i] = static_cast<uint8_t>(0xFF - (i * 37 % 7));
    }
    WriteBytes(folder / ("garbled_" + std::string(tag) + ".ttf"), BuildFonts({face}, false));
    ++n;
  }
}

std::vector<uint8_t> ReadLayer(const ovgl::RenderTarget& target) {
  std::vector<uint8_t> pixels(static_cast<size_t>(target.Width()) * target.Height() * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.Fbo());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, target.Width(), target.Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

size_t DifferentBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += a[i] != b[i];
  return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Well-formed faces whose family names a host's menu cannot show as they
// are: an emoji (a surrogate pair), lone and reversed surrogate halves,
// control characters, a zero unit, a 30,000-character name and three long
// names that differ only after their 64th character.
void WriteHostileNamedFonts(const fs::path& folder) {
  using fixtures::FamilyFont;
  std::u16string huge;
  while (huge.size() < 30000) huge += u"Wide ";
  const std::u16string shared(70, u'N');
  const std::pair<const char*, std::u16string> fonts[] = {
      {"emoji.ttf", u"Smile \U0001F600 Sans"},
      {"lone.ttf", std::u16string(u"Lone \xD800 High \xDC00 Low \xDE00\xD83D Swapped")},
      {"controls.ttf", u"Ctrl\nNew\rLine\tTab\x1B[31mEsc\x07" u"Bell\x85Next"},
      {"zero.ttf", std::u16string(u"Zero\0Unit", 9)},
      {"huge.ttf", huge},
      {"long_a.ttf", shared + u" A"},
      {"long_b.ttf", shared + u" B"},
      {"long_c.ttf", shared + u" C"},
  };
  for (const auto& font : fonts) fixtures::WriteBytes(folder / font.first, FamilyFont(font.second));
}

class BadInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Synchronous detection so every frame has its faces and their labels;
    // the font catalogue scans only the broken folder. Both are read when
    // the first instance is made.
    fixturesRoot_ = new fs::path(fs::path(OV_BINARY_DIR) / "reliability-fixtures");
    std::error_code ec;
    fs::remove_all(*fixturesRoot_, ec);
    WriteBrokenFonts(*fixturesRoot_ / "windows" / "Fonts");
    WriteBrokenFonts(*fixturesRoot_ / "local" / "Microsoft" / "Windows" / "Fonts");
    WriteHostileNamedFonts(*fixturesRoot_ / "windows" / "Fonts");
    platform::SetEnv("WINDIR", (*fixturesRoot_ / "windows").string().c_str());
    platform::SetEnv("LOCALAPPDATA", (*fixturesRoot_ / "local").string().c_str());
    platform::SetEnv("FX_FONT_SYSTEM_FOLDERS", "0");
    platform::SetEnv("FX_FACE_SYNC", "1");

    std::string error;
    context_ = hostgl::Context::Create(&error).release();
    ASSERT_NE(context_, nullptr) << error;
    module_ = new PluginModule(OV_MODULE_PATH);
    ASSERT_TRUE(module_->Loaded()) << module_->Error();
    ASSERT_EQ(module_->CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
    parameters_ = new std::vector<Parameter>(ReadParameters(*module_));

    visagrid::Picture astronaut;
    ASSERT_TRUE(visagrid::LoadPicture(std::string(OV_TEST_DATA) + "/astronaut.png", &astronaut, &error)) << error;
    visagrid::Premultiply(&astronaut);
    face_ = new visagrid::Picture(visagrid::Scaled(astronaut, 256, 256));
  }
  static void TearDownTestSuite() {
    if (module_) module_->CallUInt(ffgl::DEINITIALISE);
    delete module_;
    delete context_;
    delete parameters_;
    delete face_;
    delete fixturesRoot_;
  }

  static std::vector<Parameter> ReadParameters(const PluginModule& module) {
    std::vector<Parameter> out;
    const uint32_t count = module.CallUInt(ffgl::GET_NUM_PARAMETERS);
    for (uint32_t i = 0; i < count; ++i) {
      Parameter p;
      p.index = i;
      p.name = static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_NAME, PluginModule::Int(i)).PointerValue);
      p.type = module.CallUInt(ffgl::GET_PARAMETER_TYPE, i);
      // Texts and files are skipped because their default is not a number packed into the result's
      // bits.
      if (p.type != ffgl::TYPE_TEXT && p.type != ffgl::TYPE_FILE)
        p.defaultValue = ffgl::BitsFloat(module.CallUInt(ffgl::GET_PARAMETER_DEFAULT, i));
      ffgl::GetRangeRecord range{i, 0.f, 1.f};
      if (module.CallPtr(ffgl::GET_RANGE, &range) == ffgl::kSuccess) {
        p.min = range.min;
        p.max = range.max;
      }
      if (p.type == ffgl::TYPE_OPTION) {
        const uint32_t elements = module.CallUInt(ffgl::GET_NUM_PARAMETER_ELEMENTS, i);
        for (uint32_t e = 0; e < elements; ++e) {
          ffgl::GetParameterElementRecord record{i, e};
          // An option's value need not equal its position in the list, so the tests set these
          // reported values wherever they pick an element by position.
          p.elementValues.push_back(ffgl::BitsFloat(module.CallPtr(ffgl::GET_PARAMETER_ELEMENT_VALUE, &record)));
        }
      }
      out.push_back(p);
    }
    return out;
  }
  // Returns a reference into the shared list, valid until the suite ends. An unknown name throws,
  // which fails the test at once instead of setting some other parameter.
  static const Parameter& Find(const std::string& name) {
    for (const auto& p : *parameters_)
      if (p.name == name) return p;
    throw std::runtime_error("no parameter " + name);
  }

  // The host's framebuffer for one instance, at least one pixel a side.
  struct Layer {
    ovgl::RenderTarget target;
    ffgl::Viewport viewport{};
    // The viewport keeps the requested size, even 0 x 0, because that is what the module gets to
    // see; the texture behind it is raised to at least 1 x 1 so that there is something to attach
    // and read back.
    Layer(uint32_t width, uint32_t height) : viewport{0, 0, width, height} {
      EXPECT_TRUE(target.Create(std::max(1u, width), std::max(1u, height), ovgl::TargetFormat::RGBA8));
    }
    // Has to run before each module call that is followed by StateDifferences, as it sets the very
    // framebuffer and viewport that are compared afterwards.
    void Bind() const {
      glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
      glViewport(0, 0, static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
    }
    std::string StateDifferences() const {
      glstate::Expected expected;
      expected.framebuffer = target.Fbo();
      expected.viewport[2] = static_cast<GLint>(viewport.width);
      expected.viewport[3] = static_cast<GLint>(viewport.height);
      return glstate::DescribeDifferences(expected);
    }
  };

  // An input texture holding the face picture at (0, 0) of an allocation
  // that may be larger.
  struct Input {
    ovgl::Texture texture = ovgl::MakeTexture();
    ffgl::TextureInfo info{};
    Input(const visagrid::Picture& picture, int allocatedW, int allocatedH) {
      glBindTexture(GL_TEXTURE_2D, texture.Get());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // The area outside the picture is opaque white.
      std::vector<uint8_t> margin(static_cast<size_t>(allocatedW) * allocatedH * 4, 0xFF);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, allocatedW, allocatedH, 0, GL_RGBA, GL_UNSIGNED_BYTE, margin.data());
      // Rows are uploaded one by one in reverse order, because the picture starts at the top and
      // GL at the bottom: row 0 of a 256-row picture goes to y = 255.
      for (int y = 0; y < picture.height; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, picture.height - 1 - y, picture.width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        &picture.rgba[static_cast<size_t>(y) * picture.width * 4]);
      // The default minifying filter expects mipmaps, and without them the texture would be
      // incomplete and sample as black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Unbinding means the module is not called with this texture still bound.
      glBindTexture(GL_TEXTURE_2D, 0);
      info = {static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height),
              static_cast<uint32_t>(allocatedW), static_cast<uint32_t>(allocatedH), texture.Get()};
    }
  };

  static void* Instantiate(const Layer& layer) {
    layer.Bind();
    void* instance = module_->Call(ffgl::INSTANTIATE_GL, PluginModule::Ptr(&layer.viewport)).PointerValue;
    EXPECT_EQ(layer.StateDifferences(), "") << "after INSTANTIATE_GL";
    // The module reports failure as the kFail code in the pointer field, not as a null pointer, so
    // it is turned into nullptr for the callers. The state check has run by then and covers a
    // refused instance too.
    return instance == reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail)) ? nullptr : instance;
  }
  static void Deinstantiate(const Layer& layer, void* instance) {
    layer.Bind();
    EXPECT_EQ(module_->CallUInt(ffgl::DEINSTANTIATE_GL, 0, instance), ffgl::kSuccess);
    EXPECT_EQ(layer.StateDifferences(), "") << "after DEINSTANTIATE_GL";
  }
  static void Set(void* instance, const Parameter& p, float value) {
    // The float travels as its raw bits in an integer field, so NaN and infinity arrive unchanged.
    ffgl::SetParameterRecord record{p.index, PluginModule::Int(ffgl::FloatBits(value))};
    const uint32_t result = module_->CallPtr(ffgl::SET_PARAMETER, &record, instance);
    // A value that is not a number may be refused; any number is taken.
    if (std::isfinite(value)) EXPECT_EQ(result, ffgl::kSuccess) << p.name << " = " << value;
    else EXPECT_TRUE(result == ffgl::kSuccess || result == ffgl::kFail) << p.name << ": result " << result;
  }
  static void SetText(void* instance, const Parameter& p, const std::string& text) {
    // The record points at the string's own buffer, which is guaranteed to live just for this
    // call.
    ffgl::SetParameterRecord record{p.index, PluginModule::Ptr(text.c_str())};
    EXPECT_EQ(module_->CallPtr(ffgl::SET_PARAMETER, &record, instance), ffgl::kSuccess) << p.name;
  }

  // One frame; the result must be success or the failure code, the state
  // clean and (unless the frame failed) every pixel premultiplied.
  static uint32_t Frame(const Layer& layer, void* instance, uint32_t count, ffgl::TextureInfo** inputs,
                        const std::string& what) {
    layer.Bind();
    static double time = 0.0;
    time += 1.0 / 60.0;
    module_->CallPtr(ffgl::SET_TIME, &time, instance);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ffgl::ProcessOpenGLRecord record{count, inputs, layer.target.Fbo()};
    const uint32_t result = module_->CallPtr(ffgl::PROCESS_OPENGL, &record, instance);
    EXPECT_TRUE(result == ffgl::kSuccess || result == ffgl::kFail) << what << ": result " << result;
    EXPECT_EQ(layer.StateDifferences(), "") << what;
    ExpectPremultiplied(layer, what);
    return result;
  }
  static uint32_t Frame(const Layer& layer, void* instance, Input& input, const std::string& what) {
    ffgl::TextureInfo* inputs[1] = {&input.info};
    return Frame(layer, instance, 1, inputs, what);
  }
  static void ExpectPremultiplied(const Layer& layer, const std::string& what) {
    const int w = layer.target.Width(), h = layer.target.Height();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const uint8_t a = pixels[i + 3];
      if (pixels[i] > a || pixels[i + 1] > a || pixels[i + 2] > a) {
        if (bad++ == 0) first = i / 4;
      }
    }
    EXPECT_EQ(bad, 0u) << what << ": colour above alpha, first at pixel " << first;
  }

  static hostgl::Context* context_;
  static PluginModule* module_;
  static std::vector<Parameter>* parameters_;
  static visagrid::Picture* face_;
  static fs::path* fixturesRoot_;
};
hostgl::Context* BadInput::context_ = nullptr;
PluginModule* BadInput::module_ = nullptr;
std::vector<Parameter>* BadInput::parameters_ = nullptr;
visagrid::Picture* BadInput::face_ = nullptr;
fs::path* BadInput::fixturesRoot_ = nullptr;

TEST_F(BadInput, DegenerateAndHugeViewportsAtInstantiationAndResize) {
  Input input(*face_, face_->width, face_->height);
  // Covers no area, a single pixel, extreme aspect ratios both ways and a very large frame. The
  // last one has 33177600 pixels, so each frame reads back about 133 MB.
  const uint32_t sizes[][2] = {{0, 0}, {1, 1}, {1, 4096}, {4096, 1}, {7680, 4320}};
  for (const auto& size : sizes) {
    const std::string what = std::to_string(size[0]) + "x" + std::to_string(size[1]);
    Layer layer(size[0], size[1]);
    void* instance = Instantiate(layer);
    // The module may refuse such a size. That is no failure here, and the resize half below still
    // runs.
    if (instance) {
      Frame(layer, instance, input, what + " from the start");
      Frame(layer, instance, input, what + " second frame");
      Deinstantiate(layer, instance);
    }
    // A healthy instance resized to the size and back.
    Layer normal(160, 90);
    void* resized = Instantiate(normal);
    ASSERT_NE(resized, nullptr);
    Frame(normal, resized, input, "before resizing to " + what);
    layer.Bind();
    const uint32_t result = module_->CallPtr(ffgl::RESIZE, &layer.viewport, resized);
    EXPECT_TRUE(result == ffgl::kSuccess || result == ffgl::kFail) << what;
    EXPECT_EQ(layer.StateDifferences(), "") << "RESIZE to " << what;
    // The instance has to stay usable even when it refused the resize, so the frame is drawn
    // whatever the result was.
    Frame(layer, resized, input, "resized to " + what);
    normal.Bind();
    // Unlike the odd size, the return to 160 x 90 must succeed.
    EXPECT_EQ(module_->CallPtr(ffgl::RESIZE, &normal.viewport, resized), ffgl::kSuccess);
    Frame(normal, resized, input, "resized back from " + what);
    Deinstantiate(normal, resized);
  }
}

// LED strips and columns: every output from one pixel up is drawn, a
// column as well as the strip it transposes, from the first frame and after
// a resize from an ordinary layer. The opaque input leaves every pixel of a
// drawn frame opaque.
TEST_F(BadInput, StripsAndColumnsAreDrawnLikeTheirTransposes) {
  Input input(*face_, face_->width, face_->height);
  const uint32_t strips[][2] = {{1920, 48}, {1200, 32}, {1024, 16}, {512, 8}, {300, 1},
                                {2048, 64}, {4096, 1},  {2, 1},     {1, 1}};
  auto expectDrawn = [&](const Layer& layer, void* instance, const std::string& what) {
    EXPECT_EQ(Frame(layer, instance, input, what), ffgl::kSuccess) << what;
    const std::vector<uint8_t> pixels = ReadLayer(layer.target);
    size_t clear = 0;
    for (size_t i = 3; i < pixels.size(); i += 4) clear += pixels[i] != 255;
    EXPECT_EQ(clear, 0u) << what << ": pixels not drawn opaque";
  };
  for (const auto& strip : strips)
    for (bool transposed : {false, true}) {
      const uint32_t w = transposed ? strip[1] : strip[0], h = transposed ? strip[0] : strip[1];
      const std::string what = std::to_string(w) + "x" + std::to_string(h);
      Layer layer(w, h);
      void* instance = Instantiate(layer);
      ASSERT_NE(instance, nullptr) << what;
      for (int frame = 0; frame < 2; ++frame) expectDrawn(layer, instance, what + " frame " + std::to_string(frame));
      Deinstantiate(layer, instance);

      Layer normal(160, 90);
      void* resized = Instantiate(normal);
      ASSERT_NE(resized, nullptr);
      expectDrawn(normal, resized, "160x90 before resizing to " + what);
      layer.Bind();
      EXPECT_EQ(module_->CallPtr(ffgl::RESIZE, &layer.viewport, resized), ffgl::kSuccess) << what;
      expectDrawn(layer, resized, "resized to " + what);
      Deinstantiate(normal, resized);
    }
}

TEST_F(BadInput, InputRecordsThatAreLargerMissingEmptyOrLying) {
  Layer layer(160, 90);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  // The 256 x 256 picture fills a quarter of the width and half of the height.
  Input padded(*face_, 1024, 512);
  Frame(layer, instance, padded, "input allocated larger than the picture");
  // Lives until the end of the test, because the records below keep using its texture name.
  Input exact(*face_, face_->width, face_->height);
  Frame(layer, instance, 0, nullptr, "no input texture");
  // Three different ways to have no input: a count of 0, a list whose entry is null, and a count
  // of 1 without a list.
  ffgl::TextureInfo* none[1] = {nullptr};
  Frame(layer, instance, 1, none, "a null input record");
  Frame(layer, instance, 1, nullptr, "a count with no list");
  struct Lie {
    const char* what;
    ffgl::TextureInfo info;
  } lies[] = {
      {"picture larger than its allocation", {4096, 4096, 256, 256, exact.texture.Get()}},
      {"zero picture size", {0, 0, 256, 256, exact.texture.Get()}},
      {"zero allocation", {256, 256, 0, 0, exact.texture.Get()}},
      {"texture name 0", {256, 256, 256, 256, 0}},
      {"a texture name that does not exist", {256, 256, 256, 256, 987654}},
  };
  for (auto& lie : lies) {
    ffgl::TextureInfo* inputs[1] = {&lie.info};
    Frame(layer, instance, 1, inputs, lie.what);
  }
  // Shows that the instance still takes frames after the bad records.
  Frame(layer, instance, exact, "a good frame after the bad ones");
  Deinstantiate(layer, instance);
}

size_t DrawnPixels(const ovgl::RenderTarget& target) {
  const std::vector<uint8_t> pixels = ReadLayer(target);
  size_t drawn = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    drawn += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0 || pixels[i + 3] != 0;
  return drawn;
}

// A 64 x 64 grey texture of a target that is not GL_TEXTURE_2D.
ovgl::Texture OtherTargetTexture(GLenum target) {
  const std::vector<uint8_t> grey(static_cast<size_t>(64) * 64 * 4 * 6, 0x80);
  ovgl::Texture texture = ovgl::MakeTexture();
  glBindTexture(target, texture.Get());
  if (target == GL_TEXTURE_2D_ARRAY)
    glTexImage3D(target, 0, GL_RGBA8, 64, 64, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
  else if (target == GL_TEXTURE_CUBE_MAP)
    for (GLenum face = 0; face < 6; ++face)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   grey.data());
  else
    glTexImage2D(target, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
  glBindTexture(target, 0);
  return texture;
}

// Inputs that are textures, but not 2D ones: a frame that cannot sample them
// is refused, nothing drawn and no GL error left for the host.
TEST_F(BadInput, InputTexturesOfOtherTargetsAreRefusedWithoutAGLError) {
  Layer layer(160, 90);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  struct Target {
    const char* what;
    GLenum target;
  };
  const Target targets[] = {{"a rectangle texture", GL_TEXTURE_RECTANGLE},
                            {"a 2D array texture", GL_TEXTURE_2D_ARRAY},
                            {"a cube map", GL_TEXTURE_CUBE_MAP}};
  for (const Target& t : targets) {
    const ovgl::Texture texture = OtherTargetTexture(t.target);
    ffgl::TextureInfo info{64, 64, 64, 64, texture.Get()};
    ffgl::TextureInfo* inputs[1] = {&info};
    EXPECT_EQ(Frame(layer, instance, 1, inputs, t.what), ffgl::kFail) << t.what;
    EXPECT_EQ(DrawnPixels(layer.target), 0u) << t.what;
  }
  Input good(*face_, face_->width, face_->height);
  EXPECT_EQ(Frame(layer, instance, good, "a 2D input after them"), ffgl::kSuccess);
  Deinstantiate(layer, instance);
}

// A host that calls with a GL error of its own still pending: after the
// frame the host reads that error, and then none, whatever the input; the
// frame draws a 2D input and refuses the others as with no error pending.
TEST_F(BadInput, AGLErrorTheHostLeftPendingIsStillItsToReadAfterTheFrame) {
  Layer layer(160, 90);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  Input good(*face_, face_->width, face_->height);
  const ovgl::Texture rectangle = OtherTargetTexture(GL_TEXTURE_RECTANGLE);
  const ovgl::Texture cube = OtherTargetTexture(GL_TEXTURE_CUBE_MAP);
  struct Pending {
    const char* what;
    GLenum error;
    void (*raise)(GLuint rectangle);
  };
  // Calls the GL ignores but for their error.
  const Pending pendings[] = {
      {"GL_INVALID_ENUM", GL_INVALID_ENUM, [](GLuint) { GLint v = 0; glGetIntegerv(0, &v); }},
      {"GL_INVALID_VALUE", GL_INVALID_VALUE, [](GLuint) { glViewport(0, 0, -1, -1); }},
      {"GL_INVALID_OPERATION", GL_INVALID_OPERATION, [](GLuint r) { glBindTexture(GL_TEXTURE_2D, r); }},
  };
  struct Case {
    const char* what;
    ffgl::TextureInfo info;
    uint32_t result;
  };
  const uint32_t w = static_cast<uint32_t>(face_->width), h = static_cast<uint32_t>(face_->height);
  Case cases[] = {
      {"a 2D input", good.info, ffgl::kSuccess},
      {"a rectangle texture", {64, 64, 64, 64, rectangle.Get()}, ffgl::kFail},
      {"a cube map", {64, 64, 64, 64, cube.Get()}, ffgl::kFail},
      {"a texture name that does not exist", {w, h, w, h, 987654}, ffgl::kFail},
  };
  for (const Pending& pending : pendings)
    for (Case& c : cases) {
      const std::string what = std::string(c.what) + " with " + pending.what + " pending";
      layer.Bind();
      glClearColor(0.f, 0.f, 0.f, 0.f);
      glClear(GL_COLOR_BUFFER_BIT);
      pending.raise(rectangle.Get());
      ffgl::TextureInfo* inputs[1] = {&c.info};
      ffgl::ProcessOpenGLRecord record{1, inputs, layer.target.Fbo()};
      EXPECT_EQ(module_->CallPtr(ffgl::PROCESS_OPENGL, &record, instance), c.result) << what;
      EXPECT_EQ(glGetError(), pending.error) << what;
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
      EXPECT_EQ(layer.StateDifferences(), "") << what;
      EXPECT_EQ(DrawnPixels(layer.target) > 0, c.result == ffgl::kSuccess) << what;
    }
  Deinstantiate(layer, instance);
}

// An instance made in one context and handed a frame in another, unshared
// one: its programs, framebuffers and vertex arrays are not there, so the
// frame is refused cleanly; back in its own context it draws again.
TEST_F(BadInput, AFrameInAnotherContextIsRefusedWithoutAGLError) {
  Layer layer(160, 90);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  Input input(*face_, face_->width, face_->height);
  EXPECT_EQ(Frame(layer, instance, input, "its own context"), ffgl::kSuccess);
  {
    std::string error;
    std::unique_ptr<hostgl::Context> other = hostgl::Context::Create(&error);
    ASSERT_NE(other, nullptr) << error;
    {
      Layer otherLayer(160, 90);
      Input otherInput(*face_, face_->width, face_->height);
      for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(Frame(otherLayer, instance, otherInput, "another context"), ffgl::kFail);
        EXPECT_EQ(DrawnPixels(otherLayer.target), 0u);
      }
    }
    other->DoneCurrent();
  }
  context_->MakeCurrent();
  EXPECT_EQ(Frame(layer, instance, input, "its own context again"), ffgl::kSuccess);
  EXPECT_GT(DrawnPixels(layer.target), 0u);
  Deinstantiate(layer, instance);
}

// An instance released while another, unshared context is current (a host
// tearing down with the wrong context bound): the objects there that have
// the instance's numbers are the host's and stay, and no GL error is left.
// The instance is made in a fresh context of its own, so that its names are
// the lowest ones, which the host's fresh context also hands out.
TEST_F(BadInput, AReleaseInAnotherContextLeavesThatContextsObjects) {
  std::string error;
  std::unique_ptr<hostgl::Context> own = hostgl::Context::Create(&error);
  ASSERT_NE(own, nullptr) << error;
  void* instance = nullptr;
  {
    Layer layer(160, 90);
    Input input(*face_, face_->width, face_->height);
    const std::string logo = (*fixturesRoot_ / "foreign-release-logo.png").string();
    fs::copy_file(std::string(OV_TEST_DATA) + "/astronaut.png", logo, fs::copy_options::overwrite_existing);
    instance = Instantiate(layer);
    ASSERT_NE(instance, nullptr);
    SetText(instance, Find("Names"), "Ada, Bo");
    Set(instance, Find("Label_Mode"), Find("Label_Mode").elementValues.at(1));
    Set(instance, Find("Logo_Place"), Find("Logo_Place").elementValues.at(1));
    SetText(instance, Find("Logo"), logo);
    for (int frame = 0; frame < 3; ++frame)
      EXPECT_EQ(Frame(layer, instance, input, "its own context"), ffgl::kSuccess);
  }
  std::unique_ptr<hostgl::Context> other = hostgl::Context::Create(&error);
  ASSERT_NE(other, nullptr) << error;
  // The host's objects: every low name of each kind, bound once so they exist.
  constexpr GLsizei kNames = 512;
  std::vector<GLuint> textures(kNames), buffers(kNames), framebuffers(kNames), programs;
  glGenTextures(kNames, textures.data());
  glGenBuffers(kNames, buffers.data());
  glGenFramebuffers(kNames, framebuffers.data());
  for (GLsizei i = 0; i < kNames; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    programs.push_back(glCreateProgram());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_EQ(module_->CallUInt(ffgl::DEINSTANTIATE_GL, 0, instance), ffgl::kSuccess);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  size_t lost[4] = {};
  for (GLsizei i = 0; i < kNames; ++i) {
    lost[0] += glIsTexture(textures[i]) != GL_TRUE;
    lost[1] += glIsBuffer(buffers[i]) != GL_TRUE;
    lost[2] += glIsFramebuffer(framebuffers[i]) != GL_TRUE;
    lost[3] += glIsProgram(programs[i]) != GL_TRUE;
  }
  EXPECT_EQ(lost[0], 0u) << "host textures deleted";
  EXPECT_EQ(lost[1], 0u) << "host buffers deleted";
  EXPECT_EQ(lost[2], 0u) << "host framebuffers deleted";
  EXPECT_EQ(lost[3], 0u) << "host programs deleted";

  glDeleteTextures(kNames, textures.data());
  glDeleteBuffers(kNames, buffers.data());
  glDeleteFramebuffers(kNames, framebuffers.data());
  for (GLuint program : programs) glDeleteProgram(program);
  other->DoneCurrent();
  other.reset();
  own.reset();
  context_->MakeCurrent();
  // Back in the suite's context, a new instance draws.
  Layer layer(160, 90);
  Input input(*face_, face_->width, face_->height);
  void* fresh = Instantiate(layer);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Frame(layer, fresh, input, "a new instance after"), ffgl::kSuccess);
  EXPECT_GT(DrawnPixels(layer.target), 0u);
  Deinstantiate(layer, fresh);
}

TEST_F(BadInput, NonNumbersAndOutOfRangeValuesForEveryNumberAndOption) {
  Layer layer(128, 72);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  Input input(*face_, face_->width, face_->height);
  for (const auto& p : *parameters_) {
    if (p.type == ffgl::TYPE_TEXT || p.type == ffgl::TYPE_FILE) continue;
    // Besides the non-finite and huge values, one step beyond either end of the reported range is
    // tried.
    std::vector<float> values = {kNaN, kInf, -kInf, -1e30f, 1e30f, p.min - 1.f, p.max + 1.f};
    // For options the values sit just past the list: with elements 0 to 4 they are 5, 4.6 and
    // -0.6. The last two would land outside the list if rounded to the nearest whole number.
    if (p.type == ffgl::TYPE_OPTION && !p.elementValues.empty())
      values.insert(values.end(), {p.elementValues.back() + 1.f, p.elementValues.back() + 0.6f, -0.6f});
    for (float value : values) {
      Set(instance, p, value);
      Frame(layer, instance, input, p.name + " = " + std::to_string(value));
    }
    // Going back to the default keeps one parameter's bad value from hiding what the next one
    // does.
    Set(instance, p, p.defaultValue);
  }
  Deinstantiate(layer, instance);
}

TEST_F(BadInput, HugeEmptyBrokenAndSeparatorOnlyTexts) {
  Layer layer(256, 144);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  Input input(*face_, face_->width, face_->height);
  Set(instance, Find("Detection"), Find("Detection").elementValues.front());
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "Ada Lovelace \xE5\xAE\x89\xE5\x85\xA8, ";
  std::string separators;
  while (separators.size() < (1u << 20)) separators += ",|\n,, ||\n\r\t";
  const std::string texts[] = {
      "", megabyte, separators, ",|\n", "   ,   |   ",
      "\xFF\xFE\xC3\x28\xE2\x82\xF0\x9F\x98|\xC0\xAF,\xED\xA0\x80\xF4\x90\x80\x80", std::string(300, '\x80'),
  };
  for (const auto& p : *parameters_) {
    if (p.type != ffgl::TYPE_TEXT) continue;
    for (float style : {visagrid::kLookSurveillance, visagrid::kLookFaceCard}) {  // box labels and the card
      Set(instance, Find("Style"), style);
      for (float mode : {1.f, 3.f}) {
        Set(instance, Find("Label_Mode"), mode);
        for (size_t t = 0; t < sizeof texts / sizeof texts[0]; ++t) {
          SetText(instance, p, texts[t]);
          Frame(layer, instance, input, p.name + " text " + std::to_string(t));
        }
      }
    }
    SetText(instance, p, "");
  }
  Deinstantiate(layer, instance);
}

TEST_F(BadInput, LogoThatIsAFolderMissingCorruptOrNotAPath) {
  Layer layer(160, 90);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  Input input(*face_, face_->width, face_->height);
  const fs::path folder = *fixturesRoot_ / "logos";
  // A directory with a picture's extension: the path exists and looks right but cannot be read as
  // a file. The call also creates the parent folder that the files below need.
  fs::create_directories(folder / "folder.png");
  fixtures::WriteBytes(folder / "noise.png", fixtures::Bytes(3000, 0xA5));
  // A PNG signature and header that announce 2147483647 pixels each way, after which the file
  // simply ends. As RGBA that would need almost 2^64 bytes, so a size computed in fewer or signed
  // bits overflows.
  fixtures::Bytes truncated = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 8, 6, 0, 0, 0};
  fixtures::WriteBytes(folder / "huge-header.png", truncated);
  fixtures::WriteBytes(folder / "empty.jpg", {});
  // Also tried are a folder without an extension, a name of 65536 characters, bytes that are not
  // valid UTF-8, a pair of quotes and a single space.
  const std::string paths[] = {
      (folder / "folder.png").string(), (folder / "missing.png").string(), (folder / "noise.png").string(),
      (folder / "huge-header.png").string(), (folder / "empty.jpg").string(), folder.string(),
      std::string(1 << 16, 'x') + ".png", "\xFF\xFE\xC3(.png", "\"\"", " ",
  };
  for (float place : {0.f, 1.f, 2.f}) {
    // The position is looked up with at(), so a list with fewer than three places throws instead
    // of reading past its end.
    Set(instance, Find("Logo_Place"), Find("Logo_Place").elementValues.at(static_cast<size_t>(place)));
    for (const auto& path : paths) {
      SetText(instance, Find("Logo"), path);
      Frame(layer, instance, input, "Logo " + path.substr(0, 80));
    }
  }
  Deinstantiate(layer, instance);
}

TEST_F(BadInput, EveryFontOfAFolderOfBrokenFonts) {
  Layer layer(256, 144);
  void* instance = Instantiate(layer);
  ASSERT_NE(instance, nullptr);
  Input input(*face_, face_->width, face_->height);
  SetText(instance, Find("Names"), "Ada, Bo");
  Set(instance, Find("Label_Mode"), Find("Label_Mode").elementValues.at(2));
  for (const auto& p : *parameters_) {
    if (p.name != "Font" && p.name.find("Font") == std::string::npos) continue;
    if (p.type != ffgl::TYPE_OPTION) continue;
    for (float style : {visagrid::kLookSurveillance, visagrid::kLookFaceCard}) {
      Set(instance, Find("Style"), style);
      for (float value : p.elementValues) {
        Set(instance, p, value);
        Frame(layer, instance, input, p.name + " " + std::to_string(value));
      }
    }
  }
  Deinstantiate(layer, instance);
}

// Every font option a host lists: valid UTF-8 without control characters,
// at most 64 characters, no two alike, the hostile names among them.
TEST_F(BadInput, FontNamesAreValidShortAndUnique) {
  size_t fontParameters = 0;
  for (const auto& p : *parameters_) {
    if (p.type != ffgl::TYPE_OPTION || p.name.find("Font") == std::string::npos) continue;
    ++fontParameters;
    std::vector<std::string> names;
    for (uint32_t e = 0; e < p.elementValues.size(); ++e) {
      ffgl::GetParameterElementRecord record{p.index, e};
      const ffgl::FFMixed answer = module_->Call(ffgl::GET_PARAMETER_ELEMENT_NAME, PluginModule::Ptr(&record));
      const auto* name = static_cast<const char*>(answer.PointerValue);
      ASSERT_NE(name, nullptr) << p.name << " element " << e;
      names.emplace_back(name);
    }
    for (const std::string& name : names) {
      EXPECT_TRUE(fixtures::IsValidUtf8(name)) << p.name << ": " << name;
      EXPECT_FALSE(fixtures::HasControlCharacter(name)) << p.name << ": " << name;
      size_t characters = 0;
      for (char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      EXPECT_LE(characters, 64u) << p.name << ": " << name.substr(0, 200);
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << p.name << ": two options alike";
    for (const char* hostile : {"Smile \xF0\x9F\x98\x80 Sans", "Ctrl New Line Tab [31mEsc Bell Next", "Zero Unit",
                                "Lone \xEF\xBF\xBD High \xEF\xBF\xBD Low \xEF\xBF\xBD\xEF\xBF\xBD Swapped"})
      EXPECT_NE(std::find(names.begin(), names.end(), hostile), names.end()) << p.name << ": " << hostile;
  }
  EXPECT_EQ(fontParameters, 1u);  // one Font, for the labels and the brand text
}

// What a host that leaves odd GL state does: every call made with the case's
// state set (all cases at once for `kEveryCase`), the state compared after
// the call with what the host had, then tidied away.
class OddCalls {
 public:
  static constexpr size_t kEveryCase = static_cast<size_t>(-1);
  explicit OddCalls(glstate::OddHost* odd) : odd_(odd) {}
  template <class Call>
  auto operator()(size_t oddCase, const std::string& what, Call call) {
    const std::string leaving = oddCase == kEveryCase ? "every odd state" : glstate::OddHost::Name(oddCase);
    if (oddCase == kEveryCase) odd_->LeaveAll(); else odd_->Leave(oddCase);
    const glstate::Readings before = glstate::Read();
    auto result = call();
    EXPECT_EQ(glstate::DescribeDifferences(before), "") << what << " with the host leaving " << leaving;
    if (oddCase == kEveryCase) odd_->TidyAll(); else odd_->Tidy(oddCase);
    return result;
  }

 private:
  glstate::OddHost* odd_;
};

// A host that leaves any of the odd states for each call, one case a frame
// after a first frame (and the instance's creation) with all of them at
// once: the pictures are those of a clean host frame by frame, labels, logo
// and capture included, and every value comes back after every call.
TEST_F(BadInput, OddHostStateChangesNeitherThePictureNorTheStateHandedBack) {
  glstate::OddHost odd;
  OddCalls oddCall(&odd);
  Layer clean(256, 144), dirty(256, 144);
  const ovgl::Renderbuffer cleanDepth = glstate::OddHost::AttachDepthStencil(clean.target.Fbo(), 256, 144);
  const ovgl::Renderbuffer dirtyDepth = glstate::OddHost::AttachDepthStencil(dirty.target.Fbo(), 256, 144);
  Input input(*face_, face_->width, face_->height);
  // A logo file each, so that each instance uploads its own.
  const std::string logos[2] = {(*fixturesRoot_ / "odd-logo-a.png").string(),
                                (*fixturesRoot_ / "odd-logo-b.png").string()};
  for (const auto& logo : logos)
    fs::copy_file(std::string(OV_TEST_DATA) + "/astronaut.png", logo, fs::copy_options::overwrite_existing);

  void* cleanInstance = Instantiate(clean);
  ASSERT_NE(cleanInstance, nullptr);
  dirty.Bind();
  void* dirtyInstance = oddCall(OddCalls::kEveryCase, "INSTANTIATE_GL", [&] {
    return module_->Call(ffgl::INSTANTIATE_GL, PluginModule::Ptr(&dirty.viewport)).PointerValue;
  });
  ASSERT_NE(dirtyInstance, nullptr);
  ASSERT_NE(dirtyInstance, reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail)));

  struct Setting {
    const char* name;
    float value;
  };
  const Setting settings[] = {{"Label_Mode", Find("Label_Mode").elementValues.at(2)},
                              {"Logo_Place", Find("Logo_Place").elementValues.at(0)},
                              {"Text_Noise", 0.6f}};
  for (int i = 0; i < 2; ++i) {
    void* instance = i == 0 ? cleanInstance : dirtyInstance;
    const std::string names = "Ada, Bo", logo = logos[i];
    ffgl::SetParameterRecord records[] = {{Find("Names").index, PluginModule::Ptr(names.c_str())},
                                          {Find("Logo").index, PluginModule::Ptr(logo.c_str())}};
    for (const auto& record : records)
      EXPECT_EQ(module_->CallPtr(ffgl::SET_PARAMETER, &record, instance), ffgl::kSuccess);
    for (const Setting& setting : settings) {
      ffgl::SetParameterRecord record{Find(setting.name).index, PluginModule::Int(ffgl::FloatBits(setting.value))};
      EXPECT_EQ(module_->CallPtr(ffgl::SET_PARAMETER, &record, instance), ffgl::kSuccess) << setting.name;
    }
  }

  ffgl::TextureInfo* inputs[1] = {&input.info};
  for (size_t frame = 0; frame <= glstate::OddHost::Count(); ++frame) {
    const size_t oddCase = frame == 0 ? OddCalls::kEveryCase : frame - 1;
    const std::string what = frame == 0 ? "every odd state" : glstate::OddHost::Name(oddCase);
    const double time = 1.0 + static_cast<double>(frame) / 60.0;
    std::vector<uint8_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
      const Layer& layer = i == 0 ? clean : dirty;
      void* instance = i == 0 ? cleanInstance : dirtyInstance;
      layer.Bind();
      glClearColor(0.f, 0.f, 0.f, 0.f);
      glClear(GL_COLOR_BUFFER_BIT);
      ffgl::ProcessOpenGLRecord record{1, inputs, layer.target.Fbo()};
      auto timeCall = [&] { return module_->CallPtr(ffgl::SET_TIME, &time, instance); };
      auto frameCall = [&] { return module_->CallPtr(ffgl::PROCESS_OPENGL, &record, instance); };
      if (i == 0) {
        EXPECT_EQ(timeCall(), ffgl::kSuccess);
        EXPECT_EQ(frameCall(), ffgl::kSuccess);
      } else {
        EXPECT_EQ(oddCall(oddCase, "SET_TIME", timeCall), ffgl::kSuccess) << what;
        EXPECT_EQ(oddCall(oddCase, "PROCESS_OPENGL", frameCall), ffgl::kSuccess) << what;
      }
      pictures[i] = ReadLayer(layer.target);
    }
    EXPECT_EQ(DifferentBytes(pictures[0], pictures[1]), 0u) << "frame " << frame << ", the host leaving " << what;
  }

  Deinstantiate(clean, cleanInstance);
  dirty.Bind();
  EXPECT_EQ(oddCall(OddCalls::kEveryCase, "DEINSTANTIATE_GL",
                    [&] { return module_->CallUInt(ffgl::DEINSTANTIATE_GL, 0, dirtyInstance); }),
            ffgl::kSuccess);
}

// A host viewport that does not start at the framebuffer's corner, also one
// starting left of and below it (its origin sent as a huge unsigned number):
// every pixel outside the viewport keeps what the host had there.
TEST_F(BadInput, ViewportsWithAnOriginDrawOnlyInside) {
  Input input(*face_, face_->width, face_->height);
  const int kWidth = 200, kHeight = 120, kViewW = 160, kViewH = 90;
  ovgl::RenderTarget target;
  ASSERT_TRUE(target.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
  const GLint origins[][2] = {{0, 0}, {30, 20}, {-30, -20}, {40, -50}};
  // The paths that draw through targets of their own: scaled rendering,
  // debris, the motion reveal with Studio 3D.
  struct Path {
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
  };
  const Path paths[] = {
      {"default", {}},
      {"half scale", {{"Render_Scale", 3.f}}},
      {"debris", {{"Material", 2.f}, {"Debris", 1.f}}},
      {"motion and Studio 3D", {{"Motion_Mode", 1.f}, {"Studio_3D", 1.f}, {"Scope", 1.f}}},
  };
  for (const Path& path : paths)
  for (const auto& origin : origins) {
    const std::string what = std::string(path.name) + ", viewport at " + std::to_string(origin[0]) + "," +
                             std::to_string(origin[1]);
    ffgl::Viewport viewport{static_cast<uint32_t>(origin[0]), static_cast<uint32_t>(origin[1]),
                            static_cast<uint32_t>(kViewW), static_cast<uint32_t>(kViewH)};
    auto bind = [&] {
      glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
      glViewport(origin[0], origin[1], kViewW, kViewH);
    };
    bind();
    void* instance = module_->Call(ffgl::INSTANTIATE_GL, PluginModule::Ptr(&viewport)).PointerValue;
    ASSERT_NE(instance, nullptr) << what;
    ASSERT_NE(instance, reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail))) << what;
    for (const auto& setting : path.settings) Set(instance, Find(setting.first), setting.second);
    glstate::Expected expected;
    expected.framebuffer = target.Fbo();
    expected.viewport[0] = origin[0];
    expected.viewport[1] = origin[1];
    expected.viewport[2] = kViewW;
    expected.viewport[3] = kViewH;
    for (int frame = 0; frame < 2; ++frame) {
      bind();
      glClearColor(0.f, 0.5f, 0.f, 1.f);  // the host's own picture: opaque green
      glClear(GL_COLOR_BUFFER_BIT);
      glClearColor(0.f, 0.f, 0.f, 0.f);
      const double time = frame / 60.0;
      module_->CallPtr(ffgl::SET_TIME, &time, instance);
      ffgl::TextureInfo* inputs[1] = {&input.info};
      ffgl::ProcessOpenGLRecord record{1, inputs, target.Fbo()};
      EXPECT_EQ(module_->CallPtr(ffgl::PROCESS_OPENGL, &record, instance), ffgl::kSuccess) << what;
      EXPECT_EQ(glstate::DescribeDifferences(expected), "") << what;
      const std::vector<uint8_t> pixels = ReadLayer(target);
      size_t outsideTouched = 0, insideDrawn = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
          const bool green = p[0] == 0 && p[1] == 128 && p[2] == 0 && p[3] == 255;
          const bool inside = x >= origin[0] && x < origin[0] + kViewW && y >= origin[1] && y < origin[1] + kViewH;
          if (inside) insideDrawn += !green;
          else outsideTouched += !green;
        }
      EXPECT_EQ(outsideTouched, 0u) << what << ", frame " << frame;
      EXPECT_GT(insideDrawn, 0u) << what << ", frame " << frame;
    }
    bind();
    EXPECT_EQ(module_->CallUInt(ffgl::DEINSTANTIATE_GL, 0, instance), ffgl::kSuccess);
  }
}

// A show that runs for days: an instance that started with the host clock at
// 0 and now sees 1 s, a day, 30 days or 10 years. Frames at 60 fps each
// change about as much as in the first second (film grain and label sway
// follow the shader clock); a clock stuck in float steps repeats frames.
TEST_F(BadInput, FramesKeepMovingAfterDaysAndYearsOfHostTime) {
  Input input(*face_, face_->width, face_->height);
  const double kDay = 86400.0;
  const double starts[] = {1.0, kDay, 30 * kDay, 3652.5 * kDay};
  double firstSecondChange = 0.0;
  for (double start : starts) {
    const std::string what = "host time " + std::to_string(start) + " s";
    Layer layer(256, 144);
    void* instance = Instantiate(layer);
    ASSERT_NE(instance, nullptr);
    // "Surveillance": grainy tint and swaying labels.
    Set(instance, Find("Style"), Find("Style").elementValues.at(0));
    Set(instance, Find("Grain"), 1.f);
    ffgl::TextureInfo* inputs[1] = {&input.info};
    std::vector<uint8_t> previous;
    size_t least = SIZE_MAX, total = 0;
    for (int frame = -1; frame < 8; ++frame) {
      const double time = frame < 0 ? 0.0 : start + frame / 60.0;
      layer.Bind();
      glClearColor(0.f, 0.f, 0.f, 0.f);
      glClear(GL_COLOR_BUFFER_BIT);
      EXPECT_EQ(module_->CallPtr(ffgl::SET_TIME, &time, instance), ffgl::kSuccess);
      ffgl::ProcessOpenGLRecord record{1, inputs, layer.target.Fbo()};
      EXPECT_EQ(module_->CallPtr(ffgl::PROCESS_OPENGL, &record, instance), ffgl::kSuccess) << what;
      std::vector<uint8_t> picture = ReadLayer(layer.target);
      if (frame >= 1) {  // from the second frame at the new time on
        const size_t changed = DifferentBytes(previous, picture);
        least = std::min(least, changed);
        total += changed;
      }
      previous = std::move(picture);
    }
    EXPECT_GT(least, 0u) << what << ": a frame repeated the one before";
    const double mean = static_cast<double>(total) / 7.0;
    if (start == starts[0]) firstSecondChange = mean;
    EXPECT_GT(mean, 0.5 * firstSecondChange) << what;
    EXPECT_GT(static_cast<double>(least), 0.5 * mean) << what << ": frames move unevenly";
    Deinstantiate(layer, instance);
  }
}

}  // namespace
