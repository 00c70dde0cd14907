// The GL state a host hands to a plug-in and expects back after every call:
// program 0, texture unit 0 active, no 2D texture on units 0..15, no buffer
// or vertex array bound, the host's framebuffer bound for drawing and
// reading, blending, depth test, culling and scissor off, colour mask on and
// the host's viewport. Reading it costs a few dozen glGet calls; the check
// switches the active unit to read the bindings and puts it back.
#pragma once
#include <string>
#include <vector>

#include "gl/gl.h"

namespace glstate {

struct Expected {
  GLuint framebuffer = 0;
  GLint viewport[4] = {0, 0, 0, 0};
};

// One line per difference from the expected state ("current program is 3,
// expected 0"); empty when the context is as expected. A pending GL error
// counts as a difference and is cleared by reading it.
std::vector<std::string> Differences(const Expected& expected);

// Differences joined with "; ", or "" when there are none.
std::string DescribeDifferences(const Expected& expected);

}  // namespace glstate
