// The pixel store: every parameter that changes how glReadPixels,
// glGetTexImage, glTexImage* and glTexSubImage* walk client memory, for both
// directions, and the buffers that turn their pointers into offsets.
#pragma once
#include "gl/gl.h"

namespace ovgl {

class PixelStore {
 public:
  static constexpr int kParameters = 16;
  void Capture();
  void Restore() const;

 private:
  GLint values_[kParameters] = {};
  GLint packBuffer_ = 0, unpackBuffer_ = 0;
};

// Tight rows at `alignment`, nothing skipped, native byte order, in both
// directions, and no pack or unpack buffer bound: a transfer then means
// exactly what its arguments say.
void SetPlainPixelStore(GLint alignment);

}  // namespace ovgl
