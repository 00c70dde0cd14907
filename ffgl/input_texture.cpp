#include "ffgl/input_texture.h"


#include "gl/state.h"
#include "platform/platform.h"

namespace ffglqs {

TextureTargetQuery FindTextureTargetQuery() {
  // An entry point can be found where the context lacks it (eglGetProcAddress
  // answers for every name): the version or the extension decides.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  const bool offered =
      major > 4 || (major == 4 && minor >= 5) || ovgl::ContextHasExtension("GL_ARB_direct_state_access");
  return offered ? reinterpret_cast<TextureTargetQuery>(platform::GLProcAddress("glGetTextureParameteriv"))
                 : nullptr;
}

bool FirstInputIsUsable(const ffgl::ProcessOpenGLRecord& record, TextureTargetQuery query) {
  if (record.numInputTextures < 1 || !record.inputTextures || !record.inputTextures[0]) return true;
  const GLuint handle = record.inputTextures[0]->Handle;
  if (handle == 0) return true;
  // Neither query can fail for a name that is a texture, so a GL error the
  // host left pending stays its own: GL has one error flag (or a few), which
  // glGetError reads and clears, and no call puts an arbitrary error back.
  if (glIsTexture(handle) != GL_TRUE) return false;
  if (query) {
    GLint target = 0;
    query(handle, GL_TEXTURE_TARGET, &target);
    return target == GL_TEXTURE_2D;
  }
  // Without the query (GL 4.1 to 4.4 without the extension) one bind tries
  // the target, and a failed try's error is read back so the host does not
  // get ours; a host error pending then goes with it (a 2D input, the only
  // one that draws, never gets there).
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, handle);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (static_cast<GLuint>(bound) == handle) return true;
  glGetError();
  return false;
}

}  // namespace ffglqs
