// Loads an FFGL plug-in file in a test and calls plugMain as a host does.
#pragma once
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace testsupport {

// Owns the loaded module, so pointers got from Export and instances made by the plug-in must not
// be used after this object is gone. It cannot be copied, since each copy would close the same
// handle.
class PluginModule {
 public:
  explicit PluginModule(const std::string& path);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // Tests the entry point, not the handle: a file that opens but exports no plugMain does not
  // count as loaded.
  bool Loaded() const { return plugMain_ != nullptr; }
  const std::string& Error() const { return error_; }
  bool HasSetLogCallback() const { return setLog_ != nullptr; }
  void InstallLog(ffgl::LogFn log) const { if (setLog_) setLog_(log); }
  // Another function the module exports by name, or null.
  void* Export(const char* name) const;

  ffgl::FFMixed Call(uint32_t code, ffgl::FFMixed input = Int(0), void* instance = nullptr) const;
  uint32_t CallUInt(uint32_t code, uint32_t input = 0, void* instance = nullptr) const {
    return Call(code, Int(input), instance).UIntValue;
  }
  uint32_t CallPtr(uint32_t code, const void* input, void* instance = nullptr) const {
    return Call(code, Ptr(input), instance).UIntValue;
  }

  static ffgl::FFMixed Int(uint32_t v) {
    ffgl::FFMixed m;
    // Clears the whole pointer-sized value first, as the 32-bit number written next covers only
    // half of it on 64-bit systems.
    m.PointerValue = nullptr;
    m.UIntValue = v;
    return m;
  }
  static ffgl::FFMixed Ptr(const void* p) {
    ffgl::FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
  }

 private:
  void* handle_ = nullptr;
  ffgl::PlugMainFn plugMain_ = nullptr;
  ffgl::SetLogCallbackFn setLog_ = nullptr;
  std::string error_;
};

}  // namespace testsupport
