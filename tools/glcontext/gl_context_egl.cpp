// Headless EGL context on Mesa's surfaceless platform: no display server,
// no config (EGL_KHR_no_config_context), drawing only into framebuffers.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>

#include "gl/gl.h"
#include "tools/glcontext/gl_context.h"

namespace hostgl {
namespace {

// Every context of the process shares the one surfaceless display, and
// terminating it destroys all of them: only the last context to go does.
std::atomic<int> liveContexts{0};

class EglContext : public Context {
 public:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) { ++liveContexts; }
  ~EglContext() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    const bool last = --liveContexts == 0;
#if !defined(OV_SANITIZER_BUILD)
    // Not in checking builds: terminating unloads the driver, and the leak
    // report made at exit could no longer name it for its suppressions.
    if (last) eglTerminate(display_);
#else
    (void)last;
#endif
  }
  void MakeCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  void DoneCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

}  // namespace

std::unique_ptr<Context> Context::Create(std::string* error) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = EGL_NO_DISPLAY;
  if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    if (error) *error = "no surfaceless EGL display";
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    if (error) *error = "eglInitialize failed";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    if (error) *error = "eglBindAPI(EGL_OPENGL_API) failed";
    if (liveContexts == 0) eglTerminate(display);
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    if (error) *error = "eglCreateContext for GL 4.1 core failed";
    if (liveContexts == 0) eglTerminate(display);
    return nullptr;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    if (error) *error = "eglMakeCurrent failed";
    eglDestroyContext(display, context);
    if (liveContexts == 0) eglTerminate(display);
    return nullptr;
  }
  if (!ovgl::Load()) {
    if (error) *error = std::string("GL entry point missing: ") + ovgl::MissingFunction();
    return nullptr;
  }
  return std::make_unique<EglContext>(display, context);
}

}  // namespace hostgl
