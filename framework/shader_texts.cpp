// The embedded GLSL bytes as strings, built once on first use.
#include "framework/shader_texts.h"

// For one embedded text, declares its first byte and the end mark behind its last, and defines a
// file-local function named after the symbol with _text added. The length is the distance between
// the two, so the bytes need no closing zero. extern "C" keeps the names unmangled, as they must
// match the symbols of the embedded data. The local static is built by the first call, even if
// threads race for it, and later calls return the same string.
#define FX_EMBEDDED(symbol)                                              \
  extern "C" const unsigned char symbol[], symbol##_end[];              \
  static const std::string& symbol##_text() {                            \
    static const std::string text(reinterpret_cast<const char*>(symbol), \
                                  static_cast<size_t>(symbol##_end - symbol)); \
    return text;                                                         \
  }

// A new shader needs its line here and both symbols in the build; with one missing, the accessor
// that uses it fails at link time. The macro body is a complete function, so no semicolon follows.
FX_EMBEDDED(fx_safe_math_glsl)
FX_EMBEDDED(fx_common_glsl)
FX_EMBEDDED(fx_studio3d_glsl)
FX_EMBEDDED(fx_hud_glsl)
FX_EMBEDDED(fx_brand_kit_glsl)
FX_EMBEDDED(fx_main_declarations_glsl)
FX_EMBEDDED(fx_pre_declarations_glsl)
FX_EMBEDDED(fx_wrapper_main_glsl)
FX_EMBEDDED(fx_pre_main_glsl)
FX_EMBEDDED(fx_pass_vert)
FX_EMBEDDED(fx_mask_frag)
FX_EMBEDDED(fx_blur_frag)
FX_EMBEDDED(fx_blur_ones_frag)
FX_EMBEDDED(fx_field_smooth_frag)
FX_EMBEDDED(fx_stabilise_frag)
FX_EMBEDDED(fx_copy_frag)
FX_EMBEDDED(fx_motion_frag)
FX_EMBEDDED(fx_reveal_frag)
FX_EMBEDDED(fx_physics_frag)
FX_EMBEDDED(fx_physics_tiles_frag)
FX_EMBEDDED(fx_inertia_frag)
FX_EMBEDDED(fx_debris_sim_frag)
FX_EMBEDDED(fx_debris_atlas_frag)
FX_EMBEDDED(fx_debris_bin_frag)
FX_EMBEDDED(fx_debris_draw_frag)
FX_EMBEDDED(fx_debris_rest_frag)

namespace fx {

// The accessors return references to static strings, so callers need no copy of their own.
const std::string& SafeMathText() { return fx_safe_math_glsl_text(); }
// Nothing is put between the pieces, so each has to end its last line, or a directive at the start
// of the next would not begin a line.
const std::string& CommonLibraryText() {
  // One text in library order: core and field accessors, Studio 3D, the
  // HUD helper, then the brand kit.
  static const std::string text =
      fx_common_glsl_text() + fx_studio3d_glsl_text() + fx_hud_glsl_text() + fx_brand_kit_glsl_text();
  return text;
}
const std::string& MainDeclarationsText() { return fx_main_declarations_glsl_text(); }
const std::string& PreDeclarationsText() { return fx_pre_declarations_glsl_text(); }
const std::string& WrapperMainText() { return fx_wrapper_main_glsl_text(); }
const std::string& PreMainText() { return fx_pre_main_glsl_text(); }
// The assembly functions do not read the texts from here on, so their calls keep the built-in
// names.
const std::string& PassVertexText() { return fx_pass_vert_text(); }
const std::string& MaskFragmentText() { return fx_mask_frag_text(); }
const std::string& BlurFragmentText() { return fx_blur_frag_text(); }
const std::string& BlurOnesFragmentText() { return fx_blur_ones_frag_text(); }
const std::string& FieldSmoothFragmentText() { return fx_field_smooth_frag_text(); }
const std::string& StabiliseFragmentText() { return fx_stabilise_frag_text(); }
const std::string& CopyFragmentText() { return fx_copy_frag_text(); }
const std::string& MotionFragmentText() { return fx_motion_frag_text(); }
const std::string& RevealFragmentText() { return fx_reveal_frag_text(); }
const std::string& PhysicsFragmentText() { return fx_physics_frag_text(); }
const std::string& PhysicsTilesFragmentText() { return fx_physics_tiles_frag_text(); }
const std::string& InertiaFragmentText() { return fx_inertia_frag_text(); }
const std::string& DebrisSimulationFragmentText() { return fx_debris_sim_frag_text(); }
const std::string& DebrisAtlasFragmentText() { return fx_debris_atlas_frag_text(); }
const std::string& DebrisBinFragmentText() { return fx_debris_bin_frag_text(); }
const std::string& DebrisDrawFragmentText() { return fx_debris_draw_frag_text(); }
const std::string& DebrisRestFragmentText() { return fx_debris_rest_frag_text(); }

}  // namespace fx
