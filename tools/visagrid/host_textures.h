// The host's side of the picture exchange: the input texture a plug-in
// samples (premultiplied RGBA8, bottom row first as GL stores it, optionally
// allocated larger than the picture) and reading a host framebuffer back.
// Every function leaves the texture and framebuffer bindings as it found them.
#pragma once
#include "ffgl/abi.h"
#include "gl/objects.h"
#include "tools/visagrid/picture_io.h"

namespace visagrid {

class InputTexture {
 public:
  // Uploads a premultiplied picture. With powerOfTwo the texture is the next
  // power of two a side and the margin is opaque magenta, so a plug-in that
  // ignores maxUV shows it. False when GL refuses the size.
  bool Upload(const Picture& premultiplied, bool powerOfTwo);
  // The record handed to PROCESS_OPENGL; valid until the next Upload.
  ffgl::TextureInfo* Info() { return &info_; }

 private:
  ovgl::Texture texture_;
  ffgl::TextureInfo info_{};
};

// Reads a framebuffer's colour (RGBA8, premultiplied) into a picture, top row first.
Picture ReadFramebuffer(GLuint framebuffer, int width, int height);

int NextPowerOfTwo(int value);

}  // namespace visagrid
