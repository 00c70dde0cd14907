// Check of the default GL state a plug-in must hand back.
#include "gl/default_state.h"

#include <string>

namespace ovgl {

std::string DefaultStateDifferences(GLuint hostFramebuffer, const GLint expectedViewport[4]) {
  std::string out;
  auto expectInt = [&out](const char* what, GLenum pname, GLint expected) {
    // A query that GL rejects leaves v at 0, which may equal the expected value; the glGetError at
    // the end still reports it.
    GLint v = 0;
    glGetIntegerv(pname, &v);
    if (v != expected) out += std::string(what) + "=" + std::to_string(v) + " (expected " + std::to_string(expected) + "); ";
  };
  auto expectCap = [&out](const char* what, GLenum cap, bool expected) {
    if ((glIsEnabled(cap) == GL_TRUE) != expected) out += std::string(what) + (expected ? " off; " : " on; ");
  };
  expectInt("program", GL_CURRENT_PROGRAM, 0);
  // This has to run before the texture loop, which changes the active unit itself.
  expectInt("active texture unit", GL_ACTIVE_TEXTURE, GL_TEXTURE0);
  expectInt("vertex array", GL_VERTEX_ARRAY_BINDING, 0);
  expectInt("array buffer", GL_ARRAY_BUFFER_BINDING, 0);
  expectInt("pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING, 0);
  expectInt("pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, 0);
  expectInt("uniform buffer", GL_UNIFORM_BUFFER_BINDING, 0);
  expectInt("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, static_cast<GLint>(hostFramebuffer));
  expectInt("read framebuffer", GL_READ_FRAMEBUFFER_BINDING, static_cast<GLint>(hostFramebuffer));
  // Texture bindings belong to a unit, so each one is made active before it is asked. Only 2D
  // bindings of units 0 to 15 are looked at.
  for (int unit = 0; unit < 16; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (bound != 0) out += "texture " + std::to_string(bound) + " bound on unit " + std::to_string(unit) + "; ";
  }
  // Unit 0 is left active even if the caller came with another one, so the check itself changes
  // that piece of state.
  glActiveTexture(GL_TEXTURE0);
  expectCap("blend", GL_BLEND, false);
  expectCap("depth test", GL_DEPTH_TEST, false);
  expectCap("cull face", GL_CULL_FACE, false);
  expectCap("scissor test", GL_SCISSOR_TEST, false);
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) out += "colour mask not all on; ";
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The first differing value reports all four numbers, and the break keeps the viewport from
  // being listed again.
  for (int i = 0; i < 4; ++i) {
    if (viewport[i] != expectedViewport[i]) {
      out += "viewport " + std::to_string(viewport[0]) + "," + std::to_string(viewport[1]) + "," +
             std::to_string(viewport[2]) + "," + std::to_string(viewport[3]) + "; ";
      break;
    }
  }
  // glGetError also clears the flag it returns, and the error may date from before this function.
  // It is printed in decimal: GL_INVALID_ENUM appears as 1280.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) out += "GL error " + std::to_string(error) + "; ";
  return out;
}

}  // namespace ovgl
