// The host's side of the GL contract: after every plug-in call the context
// must be back in the default state (program 0, unit 0 active, nothing
// bound but the host's framebuffer, blend/depth/cull off, colour mask on,
// viewport as given). Used by our host and tests to check plug-ins.
#pragma once
#include <string>

#include "gl/gl.h"

namespace ovgl {
// "" when the state is the default one; otherwise a readable list of what differs.
std::string DefaultStateDifferences(GLuint hostFramebuffer, const GLint expectedViewport[4]);
}  // namespace ovgl
