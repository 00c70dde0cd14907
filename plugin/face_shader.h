// The face shader's source: the look numbers and MAXF from the look table,
// then its GLSL files in order, with the card geometry shared with the CPU
// card layout after the declarations.
#pragma once
#include <string>

namespace visagrid {
const std::string& FaceShaderSource();
}
