// Whether a frame can sample the host's input texture as a 2D texture,
// asked without leaving a GL error and without taking one the host left.
#pragma once
#include "ffgl/abi.h"
#include "gl/gl.h"

namespace ffglqs {

// The context's way to ask a texture's target without binding it
// (glGetTextureParameteriv, GL 4.5 or ARB_direct_state_access), or null.
using TextureTargetQuery = void(APIENTRY*)(GLuint texture, GLenum name, GLint* value);
// Needs the context current; the answer holds for that context.
TextureTargetQuery FindTextureTargetQuery();

// False for a name that is not a texture in the current context or a texture
// of another target (rectangle, array, cube map): every bind of it as a 2D
// texture would fail with a GL error. No input, or input name 0, is usable
// (the effect draws without one).
bool FirstInputIsUsable(const ffgl::ProcessOpenGLRecord& record, TextureTargetQuery query);

}  // namespace ffglqs
