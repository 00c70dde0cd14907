// Fills the GL entry points once per process. Linux asks EGL (Mesa answers
// for core functions too); Windows asks wglGetProcAddress and falls back to
// opengl32's exports for the GL 1.1 functions, which WGL does not return.
#include "gl/gl.h"

#include <mutex>

#if defined(_WIN32)
// gl.h brought in windows.h already.
#else
#include <EGL/egl.h>
#endif

#define OV_GL(ret, name, params) ov_pfn_##name ov_##name = nullptr;
#include "gl_functions.inc"
#undef OV_GL

namespace ovgl {
namespace {

const char* missingName = "";
bool loadedOk = false;

void* FindEntry(const char* name) {
#if defined(_WIN32)
  void* p = reinterpret_cast<void*>(wglGetProcAddress(name));
  // wglGetProcAddress signals failure with small sentinel values, not only 0.
  const auto v = reinterpret_cast<intptr_t>(p);
  if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) {
    static HMODULE opengl32 = LoadLibraryA("opengl32.dll");
    p = opengl32 ? reinterpret_cast<void*>(GetProcAddress(opengl32, name)) : nullptr;
  }
  return p;
#else
  return reinterpret_cast<void*>(eglGetProcAddress(name));
#endif
}

bool LoadAll() {
  bool ok = true;
#define OV_GL(ret, name, params)                                        \
  ov_##name = reinterpret_cast<ov_pfn_##name>(FindEntry(#name));        \
  if (!ov_##name && ok) {                                               \
    ok = false;                                                         \
    missingName = #name;                                                \
  }
#include "gl_functions.inc"
#undef OV_GL
  return ok;
}

}  // namespace

bool Load() {
  // A failed load is tried again: a host may ask before its context is current.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (!loadedOk) loadedOk = LoadAll();
  return loadedOk;
}

const char* MissingFunction() { return missingName; }

}  // namespace ovgl
