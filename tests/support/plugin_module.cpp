/*
 * Opens a plug-in file with the system's loader, looks up its entry points and closes it again on
 * destruction. A failure does not throw: the constructor leaves plugMain_ null and a text in
 * error_.
 */
#include "plugin_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace testsupport {

#if !defined(_WIN32)
#if defined(OV_SANITIZER_BUILD)
// Leak reports are made at exit, after the last dlclose: a module kept mapped
// still names its own functions in them.
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif
#endif

PluginModule::PluginModule(const std::string& path) {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  handle_ = module;
  if (!module) {
    error_ = "LoadLibrary failed for " + path;
    return;
  }
  plugMain_ = reinterpret_cast<ffgl::PlugMainFn>(reinterpret_cast<void*>(GetProcAddress(module, "plugMain")));
  setLog_ = reinterpret_cast<ffgl::SetLogCallbackFn>(reinterpret_cast<void*>(GetProcAddress(module, "SetLogCallback")));
#else
  // RTLD_NOW resolves every function at load, so a missing one fails here with a text from dlerror
  // and not at its first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
  if (!handle_) {
    error_ = dlerror();
    return;
  }
  plugMain_ = reinterpret_cast<ffgl::PlugMainFn>(dlsym(handle_, "plugMain"));
  setLog_ = reinterpret_cast<ffgl::SetLogCallbackFn>(dlsym(handle_, "SetLogCallback"));
#endif
  // The handle stays open in this case: Export still works, and the destructor closes the module.
  if (!plugMain_) error_ = "no plugMain export in " + path;
}

PluginModule::~PluginModule() {
  if (!handle_) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* PluginModule::Export(const char* name) const {
  if (!handle_) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

// Needs Loaded() to be true, as plugMain_ is called without a null check.
ffgl::FFMixed PluginModule::Call(uint32_t code, ffgl::FFMixed input, void* instance) const {
  return plugMain_(code, input, instance);
}

}  // namespace testsupport
