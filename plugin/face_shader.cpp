// Joins the embedded face shader files once per process.
#include "plugin/face_shader.h"

#include "plugin/core/card_geometry.h"
#include "plugin/core/looks.h"

// The list file is included twice with different meanings of this macro. Here each entry declares
// the start and end symbols of one embedded file.
#define FACE_GLSL(symbol) extern "C" const unsigned char symbol[], symbol##_end[];
#include "plugin/face_shader_files.inc"
#undef FACE_GLSL

namespace visagrid {

namespace {
std::string Join() {
  // The look numbers and MAXF come before the declarations that use them;
  // the card geometry follows the declarations, so every look may use it.
  std::string text = LooksGlsl();
  bool first = true;
#define FACE_GLSL(symbol)                                                                       \
  text.append(reinterpret_cast<const char*>(symbol), static_cast<size_t>(symbol##_end - symbol)); \
  text += '\n';                                                                                 \
  if (first) {                                                                                  \
    text += CardGeometryGlsl();                                                                 \
    text += '\n';                                                                               \
    first = false;                                                                              \
  }
#include "plugin/face_shader_files.inc"
#undef FACE_GLSL
  return text;
}
}  // namespace

// The text is joined on the first call, and the returned reference stays valid until static
// objects are destroyed.
const std::string& FaceShaderSource() {
  static const std::string text = Join();
  return text;
}

}  // namespace visagrid
