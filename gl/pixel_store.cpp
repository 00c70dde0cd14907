/*
 * Saves, flattens and puts back GL's pixel transfer state, with one table of parameter names
 * driving all three, so Restore() must follow a Capture() made in the same context.
 */
#include "gl/pixel_store.h"

namespace ovgl {
namespace {

// The position here is the slot in values_, and the list must fill kParameters: a missing entry
// would become 0, which names no parameter.
constexpr GLenum kNames[PixelStore::kParameters] = {
    GL_PACK_ALIGNMENT,     GL_PACK_ROW_LENGTH,     GL_PACK_SKIP_PIXELS,   GL_PACK_SKIP_ROWS,
    GL_PACK_IMAGE_HEIGHT,  GL_PACK_SKIP_IMAGES,    GL_PACK_SWAP_BYTES,    GL_PACK_LSB_FIRST,
    GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST,
};

}  // namespace

void PixelStore::Capture() {
  for (int i = 0; i < kParameters; ++i) glGetIntegerv(kNames[i], &values_[i]);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
}

void PixelStore::Restore() const {
  for (int i = 0; i < kParameters; ++i) glPixelStorei(kNames[i], values_[i]);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer_));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
}

void SetPlainPixelStore(GLint alignment) {
  for (GLenum parameter : kNames) {
    // Alignment must be 1, 2, 4 or 8; the plain value of the others is 0.
    const bool isAlignment = parameter == GL_PACK_ALIGNMENT || parameter == GL_UNPACK_ALIGNMENT;
    glPixelStorei(parameter, isAlignment ? alignment : 0);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

}  // namespace ovgl
