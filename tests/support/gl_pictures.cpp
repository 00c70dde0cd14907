/*
 * Moves the tests' float pictures into GL textures and reads framebuffers and textures back as
 * pictures. AllocateTexture has to give a texture its storage before WritePicture can fill it. A
 * picture's pixel vector passes to and from GL as it lies in memory, since both count rows from
 * the bottom; only photo files are turned over on the way.
 */
#include "gl_pictures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gl/state.h"
#include "tools/visagrid/picture_io.h"

namespace testsupport {

static_assert(sizeof(Rgba) == 4 * sizeof(float), "pictures are read straight into their pixels");

void AllocateTexture(GLuint texture, int width, int height, ovgl::TargetFormat format) {
  const bool bytes = format == ovgl::TargetFormat::RGBA8;
  glBindTexture(GL_TEXTURE_2D, texture);
  // The null data pointer only reserves level 0: its texels are undefined until something is
  // written or drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, bytes ? GL_RGBA8 : GL_RGBA32F, width, height, 0, GL_RGBA,
               bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
  // GL's default minifying filter expects mipmaps, and with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void WritePicture(GLuint texture, const Picture& picture, ovgl::TargetFormat format) {
  ovgl::ScopedPixelStore unpack(1);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (format == ovgl::TargetFormat::RGBA8) {
    const std::vector<uint8_t> bytes = Bytes(picture);
    // This replaces texels inside existing storage, so a picture larger than the texture is a GL
    // error and changes nothing.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_FLOAT, picture.pixels.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

Picture ReadFramebuffer(GLuint fbo, int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // Four floats make 16 bytes a pixel, so rows carry no padding under any pack alignment GL allows
  // (1, 2, 4 or 8).
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, p.pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  return p;
}

Picture ReadTexture(GLuint texture) {
  Picture p;
  // llvmpipe's texture read-back does not wait for a clear still queued
  // with nothing drawn after it.
  glFinish();
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &p.height);
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, p.pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return p;
}

ovgl::Texture PhotoTexture8(const std::string& path, int* width, int* height) {
  visagrid::Picture picture;
  std::string error;
  *width = *height = 0;
  if (!visagrid::LoadPicture(path, &picture, &error)) return ovgl::Texture();
  visagrid::Premultiply(&picture);
  // GL rows run bottom up: upload the picture's last row first.
  std::vector<uint8_t> rows(picture.rgba.size());
  const size_t stride = static_cast<size_t>(picture.width) * 4;
  // With a height of 3, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(&picture.rgba[static_cast<size_t>(y) * stride], stride,
                &rows[static_cast<size_t>(picture.height - 1 - y) * stride]);
  ovgl::Texture texture = ovgl::MakeTexture();
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  *width = picture.width;
  *height = picture.height;
  return texture;
}

}  // namespace testsupport
