// A small effect on our FFGL layer with one parameter of every kind the
// system uses, so the protocol can be checked before the real effect exists.
// Built twice: as is, and with OV_BROKEN_SHADER, whose shader cannot compile.
#include <memory>

#include "ffgl/plugin_registry.h"

namespace {

class KindsEffect : public ffglqs::Effect {
 public:
  KindsEffect() {
    AddRangeParam("Amount", 0.f, 2.f, 0.5f);
    AddOptionParam("Mode", {"Alpha", "Beta", "Gamma"}, 1);
    AddBoolParam("Use_Amount", false);
    AddTextParam("Label", "hello");
    const uint32_t picture = AddFileParam("Picture", {"png", "jpg"}).Index();
    SetParamGroup(picture, "Logo");
    for (uint32_t i = 0; i < ParamCount(); ++i) {
      std::string display = ParamAt(i)->Name();
      for (char& c : display) c = c == '_' ? ' ' : c;
      SetParamDisplayName(i, display);
    }
#if defined(OV_BROKEN_SHADER)
    SetFragmentShader("void main() { fragColor = notDeclaredAnywhere; }\n");
#else
    SetFragmentShader(
        "void main() { fragColor = texture(inputTexture, i_uv) * (Use_Amount ? Amount : 1.0); }\n");
#endif
  }
};

std::unique_ptr<ffglqs::Plugin> Make() { return std::make_unique<KindsEffect>(); }

ffglqs::PluginIdentity Identity() {
  ffglqs::PluginIdentity identity;
  identity.id = "QKTT";
  identity.name = "Kinds Test Effect";  // 17 characters: the record keeps 16
  identity.description = "test";
  return identity;
}

const bool registered = ffglqs::RegisterPlugin(Identity(), Make);

}  // namespace
