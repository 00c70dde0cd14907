/*
 * Wraps a plug-in's single entry point so that each call can be made under unusual GL state and
 * checked for side effects. Call does the work in a strict order: leave the odd state, read the GL
 * state, call the plug-in, compare, tidy. CallForSuccess adds a test of the result code, and both
 * build their messages from CallName and the caller's context.
 */
#include "tools/visagrid/ffgl_host.h"

#include <cstdio>

namespace visagrid {

// Codes not listed still get a usable name, such as "code 99", so a message can be built for
// whatever was called.
std::string CallName(uint32_t code) {
  switch (code) {
    case ffgl::GET_INFO: return "GET_INFO";
    case ffgl::DEINITIALISE: return "DEINITIALISE";
    case ffgl::GET_NUM_PARAMETERS: return "GET_NUM_PARAMETERS";
    case ffgl::GET_PARAMETER_NAME: return "GET_PARAMETER_NAME";
    case ffgl::GET_PARAMETER_DEFAULT: return "GET_PARAMETER_DEFAULT";
    case ffgl::GET_PARAMETER_DISPLAY: return "GET_PARAMETER_DISPLAY";
    case ffgl::SET_PARAMETER: return "SET_PARAMETER";
    case ffgl::GET_PARAMETER: return "GET_PARAMETER";
    case ffgl::GET_PLUGIN_CAPS: return "GET_PLUGIN_CAPS";
    case ffgl::GET_EXTENDED_INFO: return "GET_EXTENDED_INFO";
    case ffgl::GET_PARAMETER_TYPE: return "GET_PARAMETER_TYPE";
    case ffgl::GET_INPUT_STATUS: return "GET_INPUT_STATUS";
    case ffgl::PROCESS_OPENGL: return "PROCESS_OPENGL";
    case ffgl::INSTANTIATE_GL: return "INSTANTIATE_GL";
    case ffgl::DEINSTANTIATE_GL: return "DEINSTANTIATE_GL";
    case ffgl::SET_TIME: return "SET_TIME";
    case ffgl::RESIZE: return "RESIZE";
    case ffgl::GET_NUM_PARAMETER_ELEMENTS: return "GET_NUM_PARAMETER_ELEMENTS";
    case ffgl::GET_PLUGIN_SHORT_NAME: return "GET_PLUGIN_SHORT_NAME";
    case ffgl::INITIALISE_V2: return "INITIALISE_V2";
    case ffgl::GET_PARAMETER_ELEMENT_NAME: return "GET_PARAMETER_ELEMENT_NAME";
    case ffgl::GET_PARAMETER_ELEMENT_VALUE: return "GET_PARAMETER_ELEMENT_VALUE";
    case ffgl::SET_BEATINFO: return "SET_BEATINFO";
    case ffgl::SET_HOSTINFO: return "SET_HOSTINFO";
    case ffgl::GET_RANGE: return "GET_RANGE";
    case ffgl::GET_NUM_FILE_PARAMETER_EXTENSIONS: return "GET_NUM_FILE_PARAMETER_EXTENSIONS";
    case ffgl::GET_FILE_PARAMETER_EXTENSION: return "GET_FILE_PARAMETER_EXTENSION";
    case ffgl::ENABLE_PLUGIN_CAP: return "ENABLE_PLUGIN_CAP";
    case ffgl::GET_PARAM_GROUP: return "GET_PARAM_GROUP";
    case ffgl::GET_PARAM_DISPLAY_NAME: return "GET_PARAM_DISPLAY_NAME";
    default: return "code " + std::to_string(code);
  }
}

ffgl::FFMixed UIntArg(uint32_t value) {
  ffgl::FFMixed m;
  m.PointerValue = nullptr;  // the upper half must not carry garbage
  m.UIntValue = value;
  return m;
}

// The argument's pointer is not const, hence the cast. Nothing is copied, so what it points to
// must outlive the call.
ffgl::FFMixed PointerArg(const void* pointer) {
  ffgl::FFMixed m;
  m.PointerValue = const_cast<void*>(pointer);
  return m;
}

// OddHost::Count() stands for "every case" but is also what Find gives for an unknown name. The
// check below therefore rules out "all" and "each" before it rejects the name.
void FfglHost::SetOddHost(glstate::OddHost* odd, const std::string& which) {
  odd_ = odd;
  oddCycles_ = which == "each";
  oddCase_ = which == "all" || oddCycles_ ? glstate::OddHost::Count() : glstate::OddHost::Find(which);
  if (odd && !oddCycles_ && which != "all" && oddCase_ == glstate::OddHost::Count())
    throw HostError("no odd host state \"" + which + "\"");
}

ffgl::FFMixed FfglHost::Call(uint32_t code, ffgl::FFMixed input, void* instance, const std::string& context) {
  const std::string what = CallName(code) + (context.empty() ? "" : " (" + context + ")");
  // When cycling, the case follows the number of frames drawn: calls up to and including the first
  // PROCESS_OPENGL use case 0, the calls after it up to the second use case 1, and so on, wrapping
  // at Count().
  const size_t oddCase = oddCycles_ ? static_cast<size_t>(frames_ % glstate::OddHost::Count()) : oddCase_;
  // Counted after the case is picked, so the draw itself still belongs to the current frame's
  // case.
  if (code == ffgl::PROCESS_OPENGL) ++frames_;
  // Set before the reading below, so the odd state is part of what the plug-in has to preserve.
  if (odd_) {
    if (oddCase < glstate::OddHost::Count()) odd_->Leave(oddCase);
    else odd_->LeaveAll();
  }
  const std::string oddNote = !odd_ ? std::string()
                              : oddCase < glstate::OddHost::Count()
                                  ? std::string(" with the host leaving ") + glstate::OddHost::Name(oddCase)
                                  : std::string(" with the host leaving every odd state");
  glstate::Readings before;
  if (checkState_) {
    // The host's own calls must not leave an error for the plug-in's account.
    if (glGetError() != GL_NO_ERROR) throw HostError("the host's GL state setup failed before " + what + oddNote);
    before = glstate::Read();
  }
  ffgl::FFMixed result = plugMain_(code, input, instance);
  if (checkState_) {
    // Compared before the host tidies, since tidying changes the state and would show up as the
    // plug-in's doing.
    std::string differences = glstate::DescribeDifferences(before);
    if (!differences.empty())
      throw HostError("GL state after " + what + oddNote + " differs from the host's: " + differences);
  }
  if (odd_) {
    if (oddCase < glstate::OddHost::Count()) odd_->Tidy(oddCase);
    else odd_->TidyAll();
  }
  return result;
}

// Suits calls whose result is a status. Where the result is a value or a pointer, use Call,
// because anything other than kSuccess throws here.
void FfglHost::CallForSuccess(uint32_t code, ffgl::FFMixed input, void* instance, const std::string& context) {
  ffgl::FFMixed result = Call(code, input, instance, context);
  if (result.UIntValue != ffgl::kSuccess) {
    char hex[16];
    // Eight padded digits, so a result of 1 reads 0x00000001.
    std::snprintf(hex, sizeof hex, "0x%08X", result.UIntValue);
    throw HostError(CallName(code) + (context.empty() ? "" : " (" + context + ")") + " failed: result " + hex);
  }
}

}  // namespace visagrid
