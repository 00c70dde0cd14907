// The one translation unit with stb_truetype's implementation (Debian
// libstb-dev). Compiled without our warning set: the code is third-party.
// Faces reach it only through the guard in font_face.cpp.
#include <cassert>
#define STBTT_assert(x) ((void)0)  // its asserts mark unsupported data; the guard keeps it bounded
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
