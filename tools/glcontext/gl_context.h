// A host's own OpenGL 4.1 core context with nothing on screen: headless EGL
// on Mesa's surfaceless platform (Linux) or a hidden window with
// wglCreateContextAttribsARB (Windows). Used by visagrid and by the tests.
#pragma once
#include <memory>
#include <string>

namespace hostgl {

class Context {
 public:
  // Creates a 4.1 core context and makes it current on this thread; returns
  // null and fills error when that is not possible.
  static std::unique_ptr<Context> Create(std::string* error);
  virtual ~Context() = default;
  virtual void MakeCurrent() = 0;
  virtual void DoneCurrent() = 0;
};

}  // namespace hostgl
