// Fills the GL entry points once per process through
// platform::GLProcAddress.
#include "gl/gl.h"

#include <cstring>
#include <mutex>

#include "platform/platform.h"

#define OV_GL(ret, name, params) ov_pfn_##name ov_##name = nullptr;
#include "gl_functions.inc"
#undef OV_GL

namespace ovgl {
namespace {

const char* missingName = "";
bool loadedOk = false;

bool LoadAll() {
  bool ok = true;
#define OV_GL(ret, name, params)                                               \
  ov_##name = reinterpret_cast<ov_pfn_##name>(platform::GLProcAddress(#name)); \
  if (!ov_##name && ok) {                                                      \
    ok = false;                                                                \
    missingName = #name;                                                       \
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

bool ContextHasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

}  // namespace ovgl
