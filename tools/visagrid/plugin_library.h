// A plug-in module opened by path (dlopen / LoadLibraryW) and its two FFGL
// exports (others on request). The module stays loaded for the life of this object.
#pragma once
#include <memory>
#include <string>

#include "ffgl/abi.h"

namespace visagrid {

class PluginLibrary {
 public:
  // Opens a UTF-8 path; null with a message naming the path and the loader's
  // reason when the file cannot be loaded or has no plugMain.
  static std::unique_ptr<PluginLibrary> Open(const std::string& utf8Path, std::string* error);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  ffgl::PlugMainFn PlugMain() const { return plugMain_; }
  // Null when the module does not export SetLogCallback (FFGL 2.0 modules).
  ffgl::SetLogCallbackFn SetLogCallback() const { return setLogCallback_; }
  // Any other export by name; null when the module has none.
  void* FindExport(const char* name) const;

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  ffgl::PlugMainFn plugMain_ = nullptr;
  ffgl::SetLogCallbackFn setLogCallback_ = nullptr;
};

}  // namespace visagrid
