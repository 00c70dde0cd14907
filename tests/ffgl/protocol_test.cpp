// The FFGL 2.x protocol through plugMain, as a host calls it: identity,
// metadata before initialisation, every parameter kind, refused codes,
// instances in a loop and side by side, shader failures, and the default
// GL state after every call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "gl/objects.h"
#include "plugin_module.h"
#include "gl_test.h"
#include "tools/visagrid/gl_state_check.h"

namespace {

using testsupport::PluginModule;

// Plays the host against plug-in modules loaded through PluginModule, sending numbered calls and
// checking result codes, returned data, pixels and GL state. HostLayer owns the input texture and
// target framebuffer of one layer; Instantiate and HostLayer::Process bind that layer, make the
// call, and StateAfterCall then compares the GL state with what was bound. State and pixel checks
// therefore refer to the layer bound last, so a test has to finish with one layer or bind it again
// before checking it. The log lines are global because the callback receives only the text, and
// they outlive a single test.
std::vector<std::string> logLines;
// Copies the text, so the plug-in's buffer need not outlive the callback.
void CollectLog(char* text) { logLines.emplace_back(text); }

// A host's side of one layer: an input picture allocated in a possibly
// larger texture, and the host framebuffer the plug-in draws into.
struct HostLayer {
  int width, height;
  ovgl::Texture input;
  ovgl::RenderTarget output;
  ffgl::TextureInfo info{};
  // Points at this object's own info, so a memberwise copy would still refer to the original; keep
  // a layer where it was built.
  ffgl::TextureInfo* infoList[1] = {&info};
  // Tightly packed RGBA of the picture alone, without the texture's spare area, in the same row
  // order glReadPixels returns.
  std::vector<uint8_t> picture;

  // Needs a current GL context and a width and height of at least 2, because the gradients divide
  // by w - 1 and h - 1.
  HostLayer(int w, int h, int allocatedW, int allocatedH) : width(w), height(h) {
    picture.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &picture[(static_cast<size_t>(y) * w + x) * 4];
        // Alpha rises from 128 in the left column to 255 in the right one. The colours below are
        // scaled by it, so the picture is premultiplied and no colour exceeds its alpha.
        const uint8_t a = static_cast<uint8_t>(128 + (x * 127) / (w - 1));
        p[0] = static_cast<uint8_t>((x * 255 / (w - 1)) * a / 255);
        p[1] = static_cast<uint8_t>((y * 255 / (h - 1)) * a / 255);
        // Diagonal stripes in steps of 30 before the alpha scaling, so a picture shifted by one
        // pixel does not compare equal.
        p[2] = static_cast<uint8_t>(((x + y) % 7) * 30 * a / 255);
        p[3] = a;
      }
    input = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, input.Get());
    // Allocated without data: texels outside the picture stay undefined, and sampling them would
    // spoil the comparison.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, allocatedW, allocatedH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. GL_NEAREST also returns texels unblended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The target has the picture's size, not the allocated one, so output and input compare pixel
    // for pixel. EXPECT is used because gtest's ASSERT macros return and cannot stand in a
    // constructor.
    EXPECT_TRUE(output.Create(w, h, ovgl::TargetFormat::RGBA8));
    info = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(allocatedW),
            static_cast<uint32_t>(allocatedH), input.Get()};
  }

  ffgl::Viewport Viewport() const { return {0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}; }

  // Binds the host framebuffer and viewport as a host does before a call.
  void Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, output.Fbo());
    glViewport(0, 0, width, height);
  }
  // Takes the checker's default expectations and replaces only the framebuffer and viewport size
  // with this layer's. An empty string means nothing differs.
  std::string StateAfterCall() const {
    glstate::Expected expected;
    expected.framebuffer = output.Fbo();
    expected.viewport[2] = width;
    expected.viewport[3] = height;
    return glstate::DescribeDifferences(expected);
  }
  // Reads whichever framebuffer is bound, so call Bind first if another layer was used in between.
  std::vector<uint8_t> ReadOutput() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // Sends the time before the draw, as a separate call. Only the draw's result is returned; that
  // of SET_TIME is dropped.
  uint32_t Process(const PluginModule& module, void* instance, double seconds) {
    Bind();
    module.CallPtr(ffgl::SET_TIME, &seconds, instance);
    ffgl::ProcessOpenGLRecord record{1, infoList, output.Fbo()};
    return module.CallPtr(ffgl::PROCESS_OPENGL, &record, instance);
  }
};

// Leaves the layer bound, so StateAfterCall can follow directly. A failure arrives in the same
// value as the instance pointer, so kFail is widened to pointer size for the comparison and turned
// into nullptr.
void* Instantiate(const PluginModule& module, const HostLayer& layer) {
  layer.Bind();
  const ffgl::Viewport viewport = layer.Viewport();
  void* instance = module.Call(ffgl::INSTANTIATE_GL, PluginModule::Ptr(&viewport)).PointerValue;
  return instance == reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail)) ? nullptr : instance;
}

class Protocol : public testsupport::GlTest {
 protected:
};

TEST_F(Protocol, IdentityAndMetadataBeforeInitialisation) {
  PluginModule module(OV_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  EXPECT_TRUE(module.HasSetLogCallback());
  // Hosts may ask before INITIALISE_V2: the prototype is built on demand.
  EXPECT_NE(module.CallUInt(ffgl::GET_NUM_PARAMETERS), ffgl::kFail);
  auto* info = static_cast<const ffgl::PluginInfo*>(module.Call(ffgl::GET_INFO).PointerValue);
  ASSERT_NE(info, nullptr);
  // The length is given because the four-byte ID need not end in a NUL.
  EXPECT_EQ(std::string(info->PluginUniqueID, 4), "QKTB");
  // 15 characters and one NUL fill the 16-byte field; the explicit length keeps that NUL in the
  // comparison.
  EXPECT_EQ(std::string(info->PluginName, 16), std::string("Ostrel Visagrid\0", 16));
  EXPECT_EQ(info->APIMajorVersion, 2u);
  EXPECT_EQ(info->APIMinorVersion, 1u);
  EXPECT_EQ(info->PluginType, static_cast<uint32_t>(ffgl::TYPE_EFFECT));
  EXPECT_EQ(module.CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
  auto* extended = static_cast<const ffgl::PluginExtendedInfo*>(module.Call(ffgl::GET_EXTENDED_INFO).PointerValue);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->PluginMajorVersion, 1u);
  EXPECT_EQ(extended->PluginMinorVersion, 0u);
  EXPECT_STREQ(extended->Description, "");
  // The answer's meaning depends on the capability: true or false for time and orientation, a
  // number for the input frame counts.
  EXPECT_EQ(module.CallUInt(ffgl::GET_PLUGIN_CAPS, ffgl::CAP_SET_TIME), ffgl::kTrue);
  EXPECT_EQ(module.CallUInt(ffgl::GET_PLUGIN_CAPS, ffgl::CAP_MIN_INPUT_FRAMES), 1u);
  EXPECT_EQ(module.CallUInt(ffgl::GET_PLUGIN_CAPS, ffgl::CAP_MAX_INPUT_FRAMES), 1u);
  EXPECT_EQ(module.CallUInt(ffgl::GET_PLUGIN_CAPS, ffgl::CAP_TOP_LEFT_TEXTURE_ORIENTATION), ffgl::kFalse);
  EXPECT_EQ(module.CallUInt(ffgl::DEINITIALISE), ffgl::kSuccess);
}

TEST_F(Protocol, EveryParameterKindRoundTrips) {
  PluginModule module(OV_KINDS_PLUGIN_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  auto* info = static_cast<const ffgl::PluginInfo*>(module.Call(ffgl::GET_INFO).PointerValue);
  EXPECT_EQ(std::string(info->PluginName, 16), "Kinds Test Effec");  // cut to 16, no NUL
  ASSERT_EQ(module.CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
  ASSERT_EQ(module.CallUInt(ffgl::GET_NUM_PARAMETERS), 5u);

  struct Expected {
    const char* name;
    const char* display;
    uint32_t type;
  };
  // Order matters: the row number is the parameter index used in the calls. Use_Amount shows that
  // the display name can differ from the name, here with a space for the underscore.
  const Expected table[] = {{"Amount", "Amount", ffgl::TYPE_STANDARD},
                            {"Mode", "Mode", ffgl::TYPE_OPTION},
                            {"Use_Amount", "Use Amount", ffgl::TYPE_BOOLEAN},
                            {"Label", "Label", ffgl::TYPE_TEXT},
                            {"Picture", "Picture", ffgl::TYPE_FILE}};
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_NAME, PluginModule::Int(i)).PointerValue),
                 table[i].name);
    EXPECT_EQ(module.CallUInt(ffgl::GET_PARAMETER_TYPE, i), table[i].type);
    char buffer[32];
    // The fill reveals how far the plug-in writes; a zeroed buffer would hide a missing
    // terminator.
    std::memset(buffer, '#', sizeof buffer);
    ffgl::GetStringRecord display{i, buffer, sizeof buffer};
    EXPECT_EQ(module.CallPtr(ffgl::GET_PARAM_DISPLAY_NAME, &display), ffgl::kSuccess);
    EXPECT_EQ(std::string(buffer, std::strlen(table[i].display)), table[i].display);
    EXPECT_EQ(buffer[std::strlen(table[i].display)], '#');  // no terminating NUL is written
  }
  EXPECT_EQ(module.CallUInt(ffgl::GET_PARAMETER_NAME, 5), ffgl::kFail);

  // Defaults: float bits for values, pointers for strings.
  EXPECT_EQ(ffgl::BitsFloat(module.CallUInt(ffgl::GET_PARAMETER_DEFAULT, 0)), 0.5f);
  EXPECT_EQ(ffgl::BitsFloat(module.CallUInt(ffgl::GET_PARAMETER_DEFAULT, 1)), 1.f);
  EXPECT_EQ(ffgl::BitsFloat(module.CallUInt(ffgl::GET_PARAMETER_DEFAULT, 2)), 0.f);
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_DEFAULT, PluginModule::Int(3)).PointerValue),
               "hello");

  // Starts at -1 so that both 0 and 2 must have been written by the call.
  ffgl::GetRangeRecord range{0, -1.f, -1.f};
  EXPECT_EQ(module.CallPtr(ffgl::GET_RANGE, &range), ffgl::kSuccess);
  EXPECT_EQ(range.min, 0.f);
  EXPECT_EQ(range.max, 2.f);
  ffgl::GetRangeRecord textRange{3, 0.f, 0.f};
  EXPECT_EQ(module.CallPtr(ffgl::GET_RANGE, &textRange), ffgl::kFail);

  EXPECT_EQ(module.CallUInt(ffgl::GET_NUM_PARAMETER_ELEMENTS, 1), 3u);
  // Parameter 1, element 2: the last of the three elements, so number 3 below is the first one
  // refused.
  ffgl::GetParameterElementRecord element{1, 2};
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_ELEMENT_NAME, PluginModule::Ptr(&element)).PointerValue),
               "Gamma");
  EXPECT_EQ(ffgl::BitsFloat(module.CallPtr(ffgl::GET_PARAMETER_ELEMENT_VALUE, &element)), 2.f);  // its index
  element.ElementNumber = 3;
  EXPECT_EQ(module.CallPtr(ffgl::GET_PARAMETER_ELEMENT_NAME, &element), ffgl::kFail);

  char group[8];
  std::memset(group, '#', sizeof group);
  // The record allows 3 bytes although the array has 8, so the fourth must keep its fill.
  ffgl::GetStringRecord groupRecord{4, group, 3};
  EXPECT_EQ(module.CallPtr(ffgl::GET_PARAM_GROUP, &groupRecord), ffgl::kSuccess);
  EXPECT_EQ(std::string(group, 4), "Log#");  // at most maxToWrite bytes
  // A parameter without a group still reports success but leaves the buffer alone.
  char noGroup[4] = {'#', '#', '#', '#'};
  ffgl::GetStringRecord noGroupRecord{0, noGroup, 4};
  EXPECT_EQ(module.CallPtr(ffgl::GET_PARAM_GROUP, &noGroupRecord), ffgl::kSuccess);
  EXPECT_EQ(noGroup[0], '#');

  EXPECT_EQ(module.CallUInt(ffgl::GET_NUM_FILE_PARAMETER_EXTENSIONS, 4), 2u);
  ffgl::FileExtensionRecord extension{4, 1};
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_FILE_PARAMETER_EXTENSION, PluginModule::Ptr(&extension)).PointerValue),
               "jpg");

  // Instance values: float bits in, float bits out; strings copied.
  HostLayer layer(16, 16, 16, 16);
  void* instance = Instantiate(module, layer);
  ASSERT_NE(instance, nullptr);
  // Takes the mixed value itself, so the same helper sends float bits and string pointers.
  auto set = [&](uint32_t index, ffgl::FFMixed value) {
    ffgl::SetParameterRecord record{index, value};
    return module.CallPtr(ffgl::SET_PARAMETER, &record, instance);
  };
  auto getFloat = [&](uint32_t index) { return ffgl::BitsFloat(module.CallUInt(ffgl::GET_PARAMETER, index, instance)); };
  struct FloatCase {
    uint32_t index;
    float sent, stored;
    uint32_t result;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The rows run in order on one instance, and a refused row expects the value left by the row
  // before. For Amount, 7 is clamped to 2, then NaN and -infinity fail and 2 stays. For Mode, 9 is
  // clamped to the last index, 2, and 0.6 is rounded to 1. For Use_Amount, 0.3 becomes 1, where
  // rounding would give 0.
  const FloatCase cases[] = {{0, 1.25f, 1.25f, ffgl::kSuccess}, {0, 7.f, 2.f, ffgl::kSuccess},
                             {0, nan, 2.f, ffgl::kFail},        {0, -inf, 2.f, ffgl::kFail},
                             {1, 2.f, 2.f, ffgl::kSuccess},     {1, 9.f, 2.f, ffgl::kSuccess},
                             {1, 0.6f, 1.f, ffgl::kSuccess},    {2, 0.3f, 1.f, ffgl::kSuccess}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "param " << c.index << " sent " << c.sent);
    EXPECT_EQ(set(c.index, PluginModule::Int(ffgl::FloatBits(c.sent))), c.result);
    EXPECT_EQ(getFloat(c.index), c.stored);
  }
  // An option element's value: any number is taken, a non-number refused
  // and the value kept.
  struct ElementCase {
    float sent, stored;
    uint32_t result;
  };
  // Also sequential: 5.5 survives the three refused values. Element values are not limited to the
  // index range, so -2 is stored as sent.
  const ElementCase elementCases[] = {{5.5f, 5.5f, ffgl::kSuccess}, {nan, 5.5f, ffgl::kFail},
                                      {inf, 5.5f, ffgl::kFail},     {-inf, 5.5f, ffgl::kFail},
                                      {-2.f, -2.f, ffgl::kSuccess}};
  for (const auto& c : elementCases) {
    SCOPED_TRACE(testing::Message() << "element value sent " << c.sent);
    ffgl::SetParameterElementRecord record{1, 2, PluginModule::Int(ffgl::FloatBits(c.sent))};
    EXPECT_EQ(module.CallPtr(ffgl::SET_PARAMETER_ELEMENT_VALUE, &record, instance), c.result);
    ffgl::GetParameterElementRecord read{1, 2};
    EXPECT_EQ(ffgl::BitsFloat(module.CallPtr(ffgl::GET_PARAMETER_ELEMENT_VALUE, &read, instance)), c.stored);
  }
  // Holds a valid two-byte UTF-8 character and the byte 0xFF, which never occurs in UTF-8; both
  // must come back unchanged.
  std::string text = "caf\xc3\xa9 \xff broken";
  EXPECT_EQ(set(3, PluginModule::Ptr(text.c_str())), ffgl::kSuccess);
  // Changes the host's string after the call, so the value read back can only match if the plug-in
  // kept its own copy.
  text = "changed after the call";
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER, PluginModule::Int(3), instance).PointerValue),
               "caf\xc3\xa9 \xff broken");
  // A null pointer is accepted as text and reads back as an empty string.
  EXPECT_EQ(set(3, PluginModule::Ptr(nullptr)), ffgl::kSuccess);
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER, PluginModule::Int(3), instance).PointerValue), "");
  // Mode still stands at 1 from the 0.6 case above, hence its second element's name.
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_DISPLAY, PluginModule::Int(1), instance).PointerValue),
               "Beta");
  EXPECT_EQ(set(9, PluginModule::Int(0)), ffgl::kFail);
  EXPECT_EQ(module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, instance), ffgl::kSuccess);
  EXPECT_EQ(module.CallUInt(ffgl::DEINITIALISE), ffgl::kSuccess);
}

TEST_F(Protocol, LegacyUnknownCodesAndStrangeInstancesFail) {
  PluginModule module(OV_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 52u, 999u, 0xFFFFFFFFu}) {
    EXPECT_EQ(module.CallUInt(code), ffgl::kFail) << "code " << code;
  }
  // A readable address that INSTANTIATE_GL never returned, so the calls below must refuse it as an
  // instance.
  int notAnInstance = 0;
  double seconds = 1.0;
  EXPECT_EQ(module.CallPtr(ffgl::SET_TIME, &seconds, &notAnInstance), ffgl::kFail);
  EXPECT_EQ(module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, &notAnInstance), ffgl::kFail);
  EXPECT_EQ(module.CallPtr(ffgl::PROCESS_OPENGL, nullptr, &notAnInstance), ffgl::kFail);
  EXPECT_EQ(module.CallPtr(ffgl::INSTANTIATE_GL, nullptr), ffgl::kFail);
}

// Compares the host framebuffer with the input picture, within one level.
void ExpectPassThrough(const HostLayer& layer) {
  const std::vector<uint8_t> out = layer.ReadOutput();
  int worst = 0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - layer.picture[i]));
  EXPECT_LE(worst, 1);
}

// Instantiates two layers side by side, runs a few frames, resizes and
// releases, several times over; the host's state must come back after every
// call. With checkPixels the effect passes its input through.
void LoopInstances(const char* path, int rounds, bool checkPixels) {
  PluginModule module(path);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  ASSERT_EQ(module.CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
  // The picture covers 40/64 = 0.625 of the width and 30/32 = 0.9375 of the height. The second
  // layer fills its texture, and its odd size differs from the first, so mixed-up instance sizes
  // would show.
  HostLayer first(40, 30, 64, 32);  // picture smaller than its texture: maxUV below 1
  HostLayer second(33, 17, 33, 17);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    void* a = Instantiate(module, first);
    // Has to come before the second Instantiate, which binds the other layer.
    EXPECT_EQ(first.StateAfterCall(), "");
    void* b = Instantiate(module, second);
    EXPECT_EQ(second.StateAfterCall(), "");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The two instances take turns within each frame, so state kept by one would disturb the
    // other.
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(first.Process(module, a, frame / 60.0), ffgl::kSuccess);
      EXPECT_EQ(first.StateAfterCall(), "");
      EXPECT_EQ(second.Process(module, b, frame / 60.0), ffgl::kSuccess);
      EXPECT_EQ(second.StateAfterCall(), "");
    }
    if (checkPixels) {
      // The loop ended with the second layer bound, so the first must be bound again before its
      // pixels are read.
      first.Bind();
      ExpectPassThrough(first);
      second.Bind();
      ExpectPassThrough(second);
    }
    // A draw without inputs must fail and still hand the GL state back.
    ffgl::ProcessOpenGLRecord noInput{0, nullptr, first.output.Fbo()};
    first.Bind();
    EXPECT_EQ(module.CallPtr(ffgl::PROCESS_OPENGL, &noInput, a), ffgl::kFail);
    EXPECT_EQ(first.StateAfterCall(), "");
    const ffgl::Viewport resized{0, 0, 20, 10};
    EXPECT_EQ(module.CallPtr(ffgl::RESIZE, &resized, a), ffgl::kSuccess);
    // Restores the layer's framebuffer and viewport, so the state check after the release has a
    // known starting point.
    first.Bind();
    EXPECT_EQ(module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, a), ffgl::kSuccess);
    EXPECT_EQ(first.StateAfterCall(), "");
    // The second instance is released after the first, so it must not depend on anything the first
    // one owned.
    EXPECT_EQ(module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, b), ffgl::kSuccess);
    EXPECT_EQ(module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, a), ffgl::kFail);  // already gone
  }
  EXPECT_EQ(module.CallUInt(ffgl::DEINITIALISE), ffgl::kSuccess);
}

// Use_Amount defaults to off in this plug-in, so its output should equal the input.
TEST_F(Protocol, InstancesLoopAndSideBySidePassTheirInputThrough) { LoopInstances(OV_KINDS_PLUGIN_PATH, 4, true); }

// Only result codes and GL state are checked here, not the pixels.
TEST_F(Protocol, ShippedModuleInstancesHandBackTheDefaultState) { LoopInstances(OV_MODULE_PATH, 2, false); }

TEST_F(Protocol, ParameterUniformsReachTheShader) {
  PluginModule module(OV_KINDS_PLUGIN_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  HostLayer layer(8, 8, 8, 8);
  void* instance = Instantiate(module, layer);
  ASSERT_NE(instance, nullptr);
  // Index 2 is Use_Amount and index 0 is Amount, in the order of the parameter table above.
  ffgl::SetParameterRecord on{2, PluginModule::Int(ffgl::FloatBits(1.f))};
  ffgl::SetParameterRecord half{0, PluginModule::Int(ffgl::FloatBits(0.5f))};
  module.CallPtr(ffgl::SET_PARAMETER, &on, instance);
  module.CallPtr(ffgl::SET_PARAMETER, &half, instance);
  EXPECT_EQ(layer.Process(module, instance, 0.0), ffgl::kSuccess);
  layer.Bind();
  const std::vector<uint8_t> out = layer.ReadOutput();
  // All four channels are halved, alpha included. An input of 255 gives 127.5, so the tolerance of
  // 1 accepts 127 as well as 128.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], layer.picture[i] * 0.5, 1.0) << i;
  module.CallUInt(ffgl::DEINSTANTIATE_GL, 0, instance);
}

TEST_F(Protocol, ShaderThatDoesNotCompileIsLoggedAndInstantiationFailsCleanly) {
  PluginModule module(OV_BROKEN_PLUGIN_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  // Drops lines left by earlier tests, since exactly one is expected below.
  logLines.clear();
  // Installed before the instance is created, because the shader error is reported during
  // instantiation.
  module.InstallLog(CollectLog);
  HostLayer layer(8, 8, 8, 8);
  EXPECT_EQ(Instantiate(module, layer), nullptr);
  // A failed instantiation must also leave the host's framebuffer and viewport in place.
  EXPECT_EQ(layer.StateAfterCall(), "");
  ASSERT_EQ(logLines.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(logLines[0].rfind("Fragment Shader error: ", 0), 0u) << logLines[0];
  // The undeclared identifier has to appear in the line, which shows that the compiler's own
  // message is passed on.
  EXPECT_NE(logLines[0].find("notDeclaredAnywhere"), std::string::npos) << logLines[0];
  // Removes the callback so that later calls into the module no longer add to the global list.
  module.InstallLog(nullptr);
}

}  // namespace
