// The face shader's source: its GLSL files in order, with the card
// geometry shared with the CPU card layout in between.
#pragma once
#include <string>

namespace visagrid {
const std::string& FaceShaderSource();
}
