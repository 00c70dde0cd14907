#include "plugin/effect.h"

namespace visagrid {

ModuleEffect::ModuleEffect() {
  SetFragmentShader(
      "void main()\n"
      "{\n"
      "  fragColor = texture(inputTexture, i_uv);\n"
      "}\n");
}

}  // namespace visagrid
