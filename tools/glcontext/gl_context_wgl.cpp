// A GL 4.1 core context on Windows: a hidden window, a dummy legacy context
// to reach wglCreateContextAttribsARB, then the real core context.
#include "gl/gl.h"
#include "tools/glcontext/gl_context.h"

#include <GL/wglext.h>

namespace hostgl {
namespace {

LRESULT CALLBACK WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Owns the window, its device context and the GL context. The destructor releases them in reverse
// order of creation, since each depends on the one before: the GL context is unbound and deleted,
// then the device context is released, then the window destroyed.
class WglContext : public Context {
 public:
  WglContext(HWND window, HDC dc, HGLRC context) : window_(window), dc_(dc), context_(context) {}
  ~WglContext() override {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  void MakeCurrent() override { wglMakeCurrent(dc_, context_); }
  void DoneCurrent() override { wglMakeCurrent(nullptr, nullptr); }

 private:
  HWND window_;
  HDC dc_;
  HGLRC context_;
};

HWND MakeHiddenWindow() {
  // The static initializer registers the window class once per process; registering the same name
  // again would fail. A failed registration is remembered too, so later calls also return null.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    // Gives the window a private device context, so the pixel format and the GL context stay tied
    // to one DC for the window's life.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VisagridHostGL";
    return RegisterClassA(&wc);
  }();
  if (!atom) return nullptr;
  // Without WS_VISIBLE or a ShowWindow call the window stays off the screen.
  return CreateWindowA("VisagridHostGL", "visagrid", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                       GetModuleHandleA(nullptr), nullptr);
}

// Must run before wglCreateContext, which needs a pixel format on the DC. Windows lets a window's
// format be set only once, so the dummy and the core context share this one.
bool SetPixelFormatFor(HDC dc) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  // Returns the closest match to the request, not necessarily an exact one, or 0 on failure.
  int format = ChoosePixelFormat(dc, &pfd);
  return format != 0 && SetPixelFormat(dc, format, &pfd);
}

}  // namespace

std::unique_ptr<Context> Context::Create(std::string* error) {
  HWND window = MakeHiddenWindow();
  if (!window) {
    if (error) *error = "cannot create the hidden window";
    return nullptr;
  }
  HDC dc = GetDC(window);
  if (!dc || !SetPixelFormatFor(dc)) {
    if (error) *error = "no OpenGL pixel format";
    DestroyWindow(window);
    return nullptr;
  }
  // wglGetProcAddress works only while a GL context is current, so a plain one is needed before
  // the core one can be asked for.
  HGLRC dummy = wglCreateContext(dc);
  if (!dummy || !wglMakeCurrent(dc, dummy)) {
    if (error) *error = "cannot create a legacy OpenGL context";
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return nullptr;
  }
  auto createAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  HGLRC context = nullptr;
  // If the driver lacks the function, context stays null and the check after the dummy's removal
  // reports it.
  if (createAttribs) {
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 1,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    context = createAttribs(dc, nullptr, attributes);
  }
  // The core context was created without sharing, so deleting the dummy takes nothing from it.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(dummy);
  if (!context || !wglMakeCurrent(dc, context)) {
    if (error) *error = "wglCreateContextAttribsARB for GL 4.1 core failed";
    if (context) wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return nullptr;
  }
  if (!ovgl::Load()) {
    if (error) *error = std::string("GL entry point missing: ") + ovgl::MissingFunction();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return nullptr;
  }
  return std::make_unique<WglContext>(window, dc, context);
}

}  // namespace hostgl
