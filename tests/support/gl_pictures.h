// Pictures into and out of GL: a texture for a picture (8-bit as a host
// hands it over, or float for exact values) and framebuffers and textures
// read back as pictures.
#pragma once
#include <string>

#include "gl/gl.h"
#include "gl/objects.h"
#include "picture.h"

namespace testsupport {

// Gives the texture storage of the size (linear filtering, clamp to edge):
// RGBA8 or RGBA32F.
void AllocateTexture(GLuint texture, int width, int height, ovgl::TargetFormat format);
// Writes the picture into the texture's corner, rounded to 8 bits for RGBA8.
void WritePicture(GLuint texture, const Picture& picture, ovgl::TargetFormat format);

// A photo file as a host hands it over: 8-bit premultiplied RGBA, bottom row
// first, linear filtering; sets width and height, an empty name when the
// file cannot be read.
ovgl::Texture PhotoTexture8(const std::string& path, int* width, int* height);

// A framebuffer's colour, bottom row first; the draw binding ends on fbo.
Picture ReadFramebuffer(GLuint fbo, int width, int height);
// A texture's texels.
Picture ReadTexture(GLuint texture);

}  // namespace testsupport
