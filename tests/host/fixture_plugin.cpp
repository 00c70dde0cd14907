// Test fixture only: the smallest FFGL 2.x effect that exercises the visagrid
// host. It passes its input through (or inverts it), has one parameter of
// each kind, and can misbehave on request ("Mode" = "Leave Blend On" or
// "Fail") so the host's checks have something real to catch. It is not part
// of the product.
#include <cstdio>
#include <cstring>
#include <string>

#include "ffgl/abi.h"
#include "gl/gl.h"
#include "gl/objects.h"

#if defined(_WIN32)
// Answers an FFGL host through one C entry point, plugMain, which switches on a function code and
// reads its argument as either an integer or a pointer. Queries about parameters are answered by
// index from constant data, without an instance except for display names. INSTANTIATE_GL builds a
// heap Instance whose address the host hands back as instanceID; SET_PARAMETER writes into it and
// PROCESS_OPENGL draws from it until DEINSTANTIATE_GL deletes it. The log callback is shared by
// all instances, so it has to be set before instantiation for those messages to be heard.
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using ffgl::FFMixed;

// The values are the host's parameter indices, so their order must match the tables in Name and
// Type. GET_PARAM_GROUP also relies on kGain and kMode coming first.
enum Param : uint32_t { kGain, kMode, kEnabled, kCaption, kPicture, kFlash, kParamCount };
// Each value is the option's element index and also its parameter value, so 2.0 selects
// kLeaveBlendOn. Unqualified kFail in this namespace is mode 3, not the status ffgl::kFail.
enum Mode { kPass, kInvert, kLeaveBlendOn, kFail, kModeCount };
const char* kModeNames[kModeCount] = {"Pass", "Invert", "Leave Blend On", "Fail"};

ffgl::LogFn g_log = nullptr;
// The 16 letters of the name are spelled one by one because the array has no room for a
// terminating zero.
ffgl::PluginInfo g_info = {2, 1, {'V', 'G', 'F', 'X'}, {'V', 'i', 's', 'a', 'g', 'r', 'i', 'd', ' ', 'F', 'i', 'x', 't', 'u', 'r', 'e'}, ffgl::TYPE_EFFECT};
ffgl::PluginExtendedInfo g_extended = {0, 3, "visagrid test fixture", "test fixture", 0, nullptr};

// The callback gets a writable copy that lives only for the duration of the call.
void Log(const std::string& text) {
  if (!g_log) return;
  std::string copy = text;
  g_log(&copy[0]);
}

const char* kVertex =
    "#version 410 core\nin vec4 vPosition; in vec2 vUV; uniform vec2 maxUV; out vec2 uv;\n"
    "void main(){ uv = vUV * maxUV; gl_Position = vPosition; }\n";
const char* kFragment =
    "#version 410 core\nin vec2 uv; uniform sampler2D inputTexture; uniform float gain; uniform int invert;\n"
    "out vec4 fragColor;\n"
    "void main(){ vec4 c = texture(inputTexture, uv);\n"
    "  if (invert == 1) c.rgb = c.a - c.rgb;\n"
    "  fragColor = vec4(clamp(c.rgb * gain, 0.0, c.a), c.a); }\n";

// The starting gain, mode, enabled, caption and flash equal what Default reports, so a host that
// sets nothing still agrees with the instance.
struct Instance {
  float gain = 1.0f;
  float mode = kPass;
  float enabled = 1.0f;
  std::string caption = "hello";
  std::string picture;
  float flash = 0.0f;
  double time = 0.0;
  ovgl::ProgramName program;
  ovgl::FullscreenQuad quad;
};

FFMixed UInt(uint32_t value) {
  FFMixed m;
  // The integer covers only part of a 64-bit pointer, so the whole value is cleared first to leave
  // no stray upper bits.
  m.PointerValue = nullptr;
  m.UIntValue = value;
  return m;
}
// What p points at must outlive the call, which is why callers pass literals, globals, static
// tables or a heap Instance.
FFMixed Pointer(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

const char* Name(uint32_t i) {
  static const char* names[kParamCount] = {"Gain", "Mode", "Enabled", "Caption", "Picture", "Flash"};
  return i < kParamCount ? names[i] : nullptr;
}

// Numbers travel as the bits of a float in the integer member, texts as a pointer.
FFMixed Default(uint32_t i) {
  switch (i) {
    case kGain: return UInt(ffgl::FloatBits(1.0f));
    case kMode: return UInt(ffgl::FloatBits(0.0f));
    case kEnabled: return UInt(ffgl::FloatBits(1.0f));
    case kCaption: return Pointer("hello");
    case kPicture: return Pointer("");
    case kFlash: return UInt(ffgl::FloatBits(0.0f));
    default: return UInt(ffgl::kFail);
  }
}

uint32_t Type(uint32_t i) {
  static const uint32_t types[kParamCount] = {ffgl::TYPE_STANDARD, ffgl::TYPE_OPTION, ffgl::TYPE_BOOLEAN,
                                              ffgl::TYPE_TEXT, ffgl::TYPE_FILE, ffgl::TYPE_EVENT};
  return i < kParamCount ? types[i] : ffgl::kFail;
}

uint32_t CopyString(const ffgl::GetStringRecord* record, const char* text) {
  if (!record || !record->address) return ffgl::kFail;
  size_t n = std::strlen(text);
  // Text longer than the host's buffer is cut: "Look" with room for 3 gives "Loo". The terminating
  // zero is not part of the copy.
  if (n > record->maxToWrite) n = record->maxToWrite;
  std::memcpy(record->address, text, n);
  return ffgl::kSuccess;
}

uint32_t SetParameter(Instance* in, const ffgl::SetParameterRecord* r) {
  if (!in || !r) return ffgl::kFail;
  // Both readings are taken before the parameter is known. Only the one that fits its kind is
  // used, and text is dereferenced only for the caption and the picture.
  float f = ffgl::BitsFloat(r->NewParameterValue.UIntValue);
  const char* text = static_cast<const char*>(r->NewParameterValue.PointerValue);
  switch (r->ParameterNumber) {
    case kGain: in->gain = f; return ffgl::kSuccess;
    case kMode: in->mode = f; return ffgl::kSuccess;
    case kEnabled: in->enabled = f; return ffgl::kSuccess;
    // Null becomes an empty string, since building a std::string from null is undefined. The text
    // is copied, so the host may reuse its buffer afterwards.
    case kCaption: in->caption = text ? text : ""; return ffgl::kSuccess;
    case kPicture: in->picture = text ? text : ""; return ffgl::kSuccess;
    case kFlash: in->flash = f; return ffgl::kSuccess;
    default: return ffgl::kFail;
  }
}

Instance* Instantiate(const ffgl::Viewport* viewport) {
  // Load has to succeed before any other GL work, so a context must already be current here.
  if (!viewport || !ovgl::Load()) return nullptr;
  auto* in = new Instance();
  std::string log, stage;
  in->program = ovgl::LinkProgram(kVertex, kFragment, &log, &stage);
  // If either step fails, the half-built instance is deleted and null goes back, which plugMain
  // reports as ffgl::kFail.
  if (!in->program || !in->quad.Create()) {
    Log(stage + " Shader error: " + log);
    delete in;
    return nullptr;
  }
  Log("fixture instance " + std::to_string(viewport->width) + "x" + std::to_string(viewport->height));
  return in;
}

uint32_t Process(Instance* in, const ffgl::ProcessOpenGLRecord* record) {
  if (!in || !record || record->numInputTextures < 1 || !record->inputTextures[0]) return ffgl::kFail;
  // The requested failure comes before any GL call, so it leaves the context as it was.
  if (static_cast<int>(in->mode) == kFail) return ffgl::kFail;
  const ffgl::TextureInfo* tex = record->inputTextures[0];
  glUseProgram(in->program.Get());
  glUniform1i(glGetUniformLocation(in->program.Get(), "inputTexture"), 0);
  // Disabled means gain 0, which draws black but keeps the input's alpha; it does not pass the
  // input through.
  glUniform1f(glGetUniformLocation(in->program.Get(), "gain"), in->enabled != 0.0f ? in->gain : 0.0f);
  glUniform1i(glGetUniformLocation(in->program.Get(), "invert"), static_cast<int>(in->mode) == kInvert ? 1 : 0);
  // The picture may fill only part of its texture: 1920 used of 2048 texels gives 0.9375, so
  // sampling stops at the picture's edge.
  glUniform2f(glGetUniformLocation(in->program.Get(), "maxUV"),
              static_cast<float>(tex->Width) / static_cast<float>(tex->HardwareWidth),
              static_cast<float>(tex->Height) / static_cast<float>(tex->HardwareHeight));
  // The sampler reads unit 0 while this binds to whichever unit is active, so the host must call
  // with unit 0 active.
  glBindTexture(GL_TEXTURE_2D, tex->Handle);
  in->quad.Draw();
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  // Runs after the bindings are undone, so blending is the deliberate leftover for the host's
  // check to find.
  if (static_cast<int>(in->mode) == kLeaveBlendOn) glEnable(GL_BLEND);
  return ffgl::kSuccess;
}

}  // namespace

FIXTURE_EXPORT void SetLogCallback(ffgl::LogFn log) { g_log = log; }

FIXTURE_EXPORT FFMixed plugMain(uint32_t code, FFMixed input, void* instanceID) {
  auto* in = static_cast<Instance*>(instanceID);
  // Meaningful only for codes whose argument is an integer; the cases that take a record read
  // PointerValue instead.
  const uint32_t index = input.UIntValue;
  switch (code) {
    case ffgl::GET_INFO: return Pointer(&g_info);
    case ffgl::GET_EXTENDED_INFO: return Pointer(&g_extended);
    case ffgl::INITIALISE_V2:
    case ffgl::DEINITIALISE: return UInt(ffgl::kSuccess);
    case ffgl::GET_NUM_PARAMETERS: return UInt(kParamCount);
    case ffgl::GET_PARAMETER_NAME: return Name(index) ? Pointer(Name(index)) : UInt(ffgl::kFail);
    case ffgl::GET_PARAMETER_TYPE: return UInt(Type(index));
    case ffgl::GET_PARAMETER_DEFAULT: return Default(index);
    case ffgl::GET_PLUGIN_CAPS:
      if (index == ffgl::CAP_SET_TIME) return UInt(ffgl::kTrue);
      // Minimum and maximum are both 1, matching Process, which reads only the first input and
      // fails without it.
      if (index == ffgl::CAP_MIN_INPUT_FRAMES || index == ffgl::CAP_MAX_INPUT_FRAMES) return UInt(1);
      return UInt(ffgl::kFalse);
    case ffgl::GET_RANGE: {
      auto* r = static_cast<ffgl::GetRangeRecord*>(input.PointerValue);
      if (!r || r->parameterNumber != kGain) return UInt(ffgl::kFail);
      r->min = 0.0f;
      r->max = 40.0f;  // a whole number %g would write as 4e+01
      return UInt(ffgl::kSuccess);
    }
    case ffgl::GET_NUM_PARAMETER_ELEMENTS: return UInt(index == kMode ? kModeCount : 0);
    case ffgl::GET_PARAMETER_ELEMENT_NAME: {
      auto* r = static_cast<const ffgl::GetParameterElementRecord*>(input.PointerValue);
      if (!r || r->ParameterNumber != kMode || r->ElementNumber >= kModeCount) return UInt(ffgl::kFail);
      return Pointer(kModeNames[r->ElementNumber]);
    }
    case ffgl::GET_PARAMETER_ELEMENT_VALUE: {
      auto* r = static_cast<const ffgl::GetParameterElementRecord*>(input.PointerValue);
      if (!r || r->ParameterNumber != kMode || r->ElementNumber >= kModeCount) return UInt(ffgl::kFail);
      return UInt(ffgl::FloatBits(static_cast<float>(r->ElementNumber)));
    }
    case ffgl::GET_NUM_FILE_PARAMETER_EXTENSIONS: return UInt(index == kPicture ? 2 : 0);
    case ffgl::GET_FILE_PARAMETER_EXTENSION: {
      static const char* extensions[2] = {"png", "jpg"};
      auto* r = static_cast<const ffgl::FileExtensionRecord*>(input.PointerValue);
      if (!r || r->ParameterNumber != kPicture || r->ExtensionNumber >= 2) return UInt(ffgl::kFail);
      return Pointer(extensions[r->ExtensionNumber]);
    }
    case ffgl::GET_PARAM_GROUP: {
      auto* r = static_cast<const ffgl::GetStringRecord*>(input.PointerValue);
      if (!r || r->parameterNumber >= kParamCount) return UInt(ffgl::kFail);
      // Gain and Mode share the group "Look"; the others get an empty name, which still counts as
      // success.
      return UInt(CopyString(r, r->parameterNumber <= kMode ? "Look" : ""));
    }
    case ffgl::GET_PARAM_DISPLAY_NAME: {
      auto* r = static_cast<const ffgl::GetStringRecord*>(input.PointerValue);
      // Unlike GET_PARAMETER_NAME this needs an instance. The bound check also keeps Name from
      // handing null to CopyString.
      if (!in || !r || r->parameterNumber >= kParamCount) return UInt(ffgl::kFail);
      return UInt(CopyString(r, r->parameterNumber == kMode ? "Render Mode" : Name(r->parameterNumber)));
    }
    case ffgl::INSTANTIATE_GL: {
      Instance* made = Instantiate(static_cast<const ffgl::Viewport*>(input.PointerValue));
      return made ? Pointer(made) : UInt(ffgl::kFail);
    }
    case ffgl::DEINSTANTIATE_GL:
      // Deleting null would do nothing, but the host should learn that it passed no instance.
      if (!in) return UInt(ffgl::kFail);
      delete in;
      return UInt(ffgl::kSuccess);
    case ffgl::SET_PARAMETER:
      return UInt(SetParameter(in, static_cast<const ffgl::SetParameterRecord*>(input.PointerValue)));
    case ffgl::SET_TIME:
      if (!in || !input.PointerValue) return UInt(ffgl::kFail);
      in->time = *static_cast<const double*>(input.PointerValue);
      return UInt(ffgl::kSuccess);
    case ffgl::SET_BEATINFO:
    // Accepted without storing anything, but only for an existing instance.
    case ffgl::RESIZE: return UInt(in ? ffgl::kSuccess : ffgl::kFail);
    case ffgl::PROCESS_OPENGL:
      return UInt(Process(in, static_cast<const ffgl::ProcessOpenGLRecord*>(input.PointerValue)));
    default: return UInt(ffgl::kFail);
  }
}
