#include "plugin/effect.h"

namespace visagrid {

ModuleEffect::ModuleEffect() {
  // A full-frame effect with Studio 3D; debris would pick the viscous row.
  SetupEffect(
      "void main()\n"
      "{\n"
      "  fragColor = texture(inputTexture, i_uv);\n"
      "}\n",
      true, 6, 2);
}

}  // namespace visagrid
