// Lets the GL driver drop what its last draw still holds. A driver keeps the
// textures of the last draw bound in its own state until a later draw binds
// others, even after the module has deleted them (Mesa does): a released
// module's last logo, up to about 16 MB with its mipmaps, stays in the
// process until then. The soak draws this before it measures, so what it
// counts is what the module left, not which picture it drew last.
#pragma once

#include "gl/objects.h"

namespace visagrid {

class DriverBindings {
 public:
  // Makes the program and the 1 x 1 texture and target; false when GL cannot.
  bool Create();
  // One point into a 1 x 1 target that samples the 1 x 1 texture on every
  // texture unit from both stages. Leaves the GL state as it found it.
  void Rebind() const;

 private:
  ovgl::ProgramName program_;
  ovgl::Texture texture_;
  ovgl::RenderTarget target_;
  ovgl::VertexArray vertexArray_;
  int units_ = 0;
};

}  // namespace visagrid
