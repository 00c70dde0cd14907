// Thread priority and the current GL context handle (platform.h).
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
#else
void LowerCurrentThreadPriority() {
  // Below-normal on Windows is two steps down; a nice value of 5 is close.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

void* CurrentGLContext() { return reinterpret_cast<void*>(eglGetCurrentContext()); }
#endif

}  // namespace platform
