// The one door to a plug-in: every plugMain call goes through here, so a
// failed call or a GL state left dirty is reported with the call's name.
#pragma once
#include <stdexcept>
#include <string>

#include "ffgl/abi.h"
#include "tools/visagrid/gl_state_check.h"
#include "tools/visagrid/odd_host.h"

namespace visagrid {

// A plug-in call failed or broke the host's contract; the message names it.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "PROCESS_OPENGL" for 17, "code 99" for codes we have no name for.
std::string CallName(uint32_t code);

ffgl::FFMixed UIntArg(uint32_t value);
ffgl::FFMixed PointerArg(const void* pointer);

class FfglHost {
 public:
  explicit FfglHost(ffgl::PlugMainFn plugMain) : plugMain_(plugMain) {}

  // With checking on, the GL state after every call is compared with the
  // state before it and a difference throws HostError naming the call.
  void SetStateCheck(bool on) { checkState_ = on; }
  // Calls with the odd state of a case left set ("each": case k for the
  // calls up to the k-th frame's PROCESS_OPENGL, "all": every case at once);
  // the host tidies it after each call.
  // nullptr (the default) calls with the host's clean state.
  void SetOddHost(glstate::OddHost* odd, const std::string& which);

  // The raw call; only the state check can throw. `context` ("instance 1,
  // frame 3") goes into messages.
  ffgl::FFMixed Call(uint32_t code, ffgl::FFMixed input, void* instance, const std::string& context = "");
  // Throws HostError when the result is not FF_SUCCESS.
  void CallForSuccess(uint32_t code, ffgl::FFMixed input, void* instance, const std::string& context = "");

 private:
  ffgl::PlugMainFn plugMain_;
  bool checkState_ = false;
  glstate::OddHost* odd_ = nullptr;
  size_t oddCase_ = 0;  // OddHost::Count(): every case
  bool oddCycles_ = false;
  uint64_t frames_ = 0;  // PROCESS_OPENGL calls so far; picks the case when cycling
};

}  // namespace visagrid
