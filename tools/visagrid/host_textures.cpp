/*
 * Moves pictures between top-row-first memory and bottom-row-first GL storage, flipping the rows
 * in both directions. Upload fills a texel buffer, sends it to a texture and records picture size,
 * texture size and handle in the info record; ReadFramebuffer goes the other way. Scoped guards
 * put back the bindings and pixel-store settings that each one changes.
 */
#include "tools/visagrid/host_textures.h"

#include <cstring>

#include "gl/state.h"

namespace visagrid {

// 640 gives 1024, 1024 stays 1024, and zero or less gives 1. The cap at 2^30 keeps the shift from
// overflowing an int.
int NextPowerOfTwo(int value) {
  int power = 1;
  while (power < value && power < (1 << 30)) power <<= 1;
  return power;
}

bool InputTexture::Upload(const Picture& picture, bool powerOfTwo) {
  const int width = powerOfTwo ? NextPowerOfTwo(picture.width) : picture.width;
  const int height = powerOfTwo ? NextPowerOfTwo(picture.height) : picture.height;
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
  // The whole buffer is painted before the rows are copied over it. A 640x360 picture in a
  // 1024x512 texture leaves 384 columns on the right and 152 rows on top in this colour; without
  // powerOfTwo nothing of it remains.
  for (size_t i = 0; i < texels.size(); i += 4) {
    texels[i] = 255;
    texels[i + 1] = 0;
    texels[i + 2] = 255;
    texels[i + 3] = 255;
  }
  const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) {
    // GL's row 0 is the bottom of the picture.
    std::memcpy(&texels[static_cast<size_t>(y) * width * 4],
                &picture.rgba[static_cast<size_t>(picture.height - 1 - y) * rowBytes], rowBytes);
  }
  // The texture object is made once and reused, so later uploads replace its storage and keep the
  // handle.
  if (!texture_) texture_ = ovgl::MakeTexture();
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  ovgl::ScopedPixelStore keepAlignment;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // Filled only after GL took the image, so a failed Upload leaves the previous record as it was.
  info_.Width = static_cast<uint32_t>(picture.width);
  info_.Height = static_cast<uint32_t>(picture.height);
  info_.HardwareWidth = static_cast<uint32_t>(width);
  info_.HardwareHeight = static_cast<uint32_t>(height);
  info_.Handle = texture_.Get();
  return true;
}

Picture ReadFramebuffer(GLuint framebuffer, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  std::vector<uint8_t> bottomFirst(static_cast<size_t>(width) * height * 4);
  {
    ovgl::ScopedFramebufferBinding keep;
    ovgl::ScopedPixelStore keepAlignment;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // glReadPixels takes its data from the read binding, so the draw binding need not change.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
  }
  picture.rgba.resize(bottomFirst.size());
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&picture.rgba[static_cast<size_t>(y) * rowBytes],
                &bottomFirst[static_cast<size_t>(height - 1 - y) * rowBytes], rowBytes);
  return picture;
}

}  // namespace visagrid
