/*
 * Loads a plug-in's shared library and looks up its entry points, with one set of three helpers
 * for Windows and one for dlopen systems. PluginLibrary::Open returns an object that owns the
 * module handle, or null with a message. Its destructor unloads the module, so no pointer obtained
 * from the plug-in may be used after that.
 */
#include "tools/visagrid/plugin_library.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "platform/platform.h"

namespace visagrid {
namespace {

#if defined(_WIN32)
void* OpenModule(const std::string& path, std::string* reason) {
  std::u16string wide = platform::Utf8ToUtf16(path);
  // Altered search path: the module's own folder is searched for what it
  // imports, as hosts do for plug-ins.
  HMODULE module =
      LoadLibraryExW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) *reason = "LoadLibrary error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* OpenModule(const std::string& path, std::string* reason) {
  // A bare file name would make dlopen search the library path instead.
  std::string local = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the plug-in's symbols from resolving references in libraries loaded later.
  void* module = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    // Reading dlerror clears it, so it is called once and the pointer kept.
    const char* text = dlerror();
    *reason = text ? text : "dlopen failed";
  }
  return module;
}
void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }
void CloseModule(void* module) { dlclose(module); }
#endif

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& utf8Path, std::string* error) {
  if (!platform::StatPath(utf8Path).exists) {
    *error = "cannot load plug-in " + utf8Path + ": no such file";
    return nullptr;
  }
  std::string reason;
  void* handle = OpenModule(utf8Path, &reason);
  if (!handle) {
    *error = "cannot load plug-in " + utf8Path + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<PluginLibrary> library(new PluginLibrary());
  // Stored before the exports are checked, so the early return for a missing plugMain also unloads
  // the module through the destructor.
  library->handle_ = handle;
  library->plugMain_ = reinterpret_cast<ffgl::PlugMainFn>(FindSymbol(handle, "plugMain"));
  // May be null: only plugMain is required for Open to succeed.
  library->setLogCallback_ = reinterpret_cast<ffgl::SetLogCallbackFn>(FindSymbol(handle, "SetLogCallback"));
  if (!library->plugMain_) {
    *error = "plug-in " + utf8Path + " exports no plugMain";
    return nullptr;
  }
  return library;
}

void* PluginLibrary::FindExport(const char* name) const { return FindSymbol(handle_, name); }

PluginLibrary::~PluginLibrary() {
  if (handle_) CloseModule(handle_);
}

}  // namespace visagrid
