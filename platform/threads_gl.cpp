// Thread priority, the current GL context handle and GL entry points
// (platform.h).
#include "platform/platform.h"
#include "platform/windows_api.h"

#if !defined(_WIN32)
#include <EGL/egl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)
void LowerCurrentThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void* CurrentGLContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

void* GLProcAddress(const char* name) {
  void* p = reinterpret_cast<void*>(wglGetProcAddress(name));
  // wglGetProcAddress signals failure with small sentinel values, not only 0.
  const auto v = reinterpret_cast<intptr_t>(p);
  if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) {
    static HMODULE opengl32 = LoadLibraryA("opengl32.dll");
    p = opengl32 ? reinterpret_cast<void*>(GetProcAddress(opengl32, name)) : nullptr;
  }
  return p;
}
#else
void LowerCurrentThreadPriority() {
  // Below-normal on Windows is two steps down; a nice value of 5 is close.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

void* CurrentGLContext() { return reinterpret_cast<void*>(eglGetCurrentContext()); }

void* GLProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
#endif

}  // namespace platform
