#include "looks_b_shader_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "brand/brand.h"
#include "framework/fx_base.h"
#include "platform/platform.h"
#include "plugin/core/card_geometry.h"

namespace looksb {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The face shader source as the module concatenates it: declarations, the
// card geometry shared with the CPU layout, the pre pass function, the
// looks (helpers sort before the looks that use them), the style dispatch.
std::string FaceSource(const std::string& mainOverride) {
  const std::string dir = std::string(OV_SOURCE_DIR) + "/plugin/shaders/";
  std::vector<std::string> looks;
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(dir, 256, &entries);
  for (const platform::FolderEntry& entry : entries) {
    const std::string& name = entry.name;
    if (name.rfind("face_", 0) != 0 || name.size() < 6 || name.substr(name.size() - 5) != ".glsl") continue;
    if (name == "face_declarations.glsl" || name == "face_pre.glsl" || name == "face_main.glsl") continue;
    looks.push_back(name);
  }
  std::sort(looks.begin(), looks.end());
  std::string text = ReadText(dir + "face_declarations.glsl") + "\n" + visagrid::CardGeometryGlsl() + "\n" +
                     ReadText(dir + "face_pre.glsl") + "\n";
  for (const std::string& name : looks) text += ReadText(dir + name) + "\n";
  return text + (mainOverride.empty() ? ReadText(dir + "face_main.glsl") : mainOverride);
}

// The effect's parameter table as the host sees it (the shader reads the
// looks' ones by name), then the logo, pre pass and framework set-up.
}  // namespace

class LookEffect::Effect : public brand::Branded<fx::FXBase> {
 public:
  explicit Effect(const std::string& source) {
    AddOptionParam("Style", {"Surveillance", "Crowd Color", "Eye Clone", "Circuit", "Panels", "Eye Band", "Measure",
                             "Mesh", "Feature Hack", "Flower Veil", "Face Card"}, 4);
    AddOptionParam("Palette", {"Surveillance Red", "Terminal Green", "Cyan HUD", "Mono"}, 0);
    AddRangeParam("Tint", 0.f, 1.f, 0.3f);
    AddRangeParam("Face_Pop", 0.f, 1.f, 1.f);
    AddRangeParam("Line_Width", 0.5f, 8.f, 2.f);
    AddBoolParam("Labels", true);
    AddRangeParam("Label_Size", 0.5f, 3.f, 1.f);
    AddRangeParam("Box_Pad", 0.f, 1.f, 0.25f);
    AddRangeParam("Min_Confidence", 0.3f, 0.99f, 0.45f);
    AddRangeParam("Max_Box_Size", 0.05f, 1.f, 0.6f);
    AddRangeParam("Smooth", 0.f, 1.f, 0.6f);
    AddRangeParam("Scan", 0.f, 1.f, 0.6f);
    AddRangeParam("Scanlines", 0.f, 1.f, 0.4f);
    AddRangeParam("Grain", 0.f, 1.f, 0.5f);
    AddRangeParam("Clones", 0.f, 40.f, 34.f);
    AddRangeParam("Clone_Rate", 0.f, 10.f, 1.5f);
    AddRangeParam("Band_Length", 0.f, 1.5f, 0.3f);
    AddOptionParam("Detection", {"Normal (320)", "Crowd (640)", "Far Crowd (960)", "Max (1280)", "Full (1920)"}, 1);
    AddBoolParam("Strict_Faces", true);
    AddOptionParam("Font", {"Built-in Pixel"}, 0);
    AddTextParam("Names", "");
    AddOptionParam("Label_Mode", {"ID + Score", "Names", "Names + Score", "Names + XY", "XY"}, 0);
    AddRangeParam("Text_Zoom", 0.f, 1.f, 0.3f);
    AddRangeParam("Text_Sway", 0.f, 1.f, 0.3f);
    AddRangeParam("Text_Noise", 0.f, 1.f, 0.2f);
    AddRangeParam("Jaw", 0.f, 1.f, 1.f);
    AddRangeParam("Zoom", 0.f, 2.f, 0.7f);
    AddRangeParam("Offset", 0.f, 3.f, 1.f);
    AddRangeParam("Slices", 0.f, 1.f, 0.f);
    AddRangeParam("Veil_Width", 0.6f, 4.5f, 3.2f);
    AddRangeParam("Veil_Height", 0.2f, 1.5f, 0.75f);
    AddRangeParam("Bloom_Size", 0.3f, 3.f, 1.f);
    AddRangeParam("Density", 0.f, 1.f, 1.f);
    AddRangeParam("Card_Size", 0.4f, 3.f, 1.f);
    AddRangeParam("Card_Aspect", 0.4f, 1.6f, 0.72f);
    AddRangeParam("Card_Tilt", 0.f, 1.f, 0.2f);
    AddRangeParam("Card_Zoom", 0.5f, 3.f, 1.f);
    AddRangeParam("Background", 0.f, 1.f, 0.f);
    AddRangeParam("Card_Spacing", 0.f, 1.f, 1.f);
    SetupBrand("", "", false, 1, 0);
    EnablePre(40, 24);
    SetupEffect(source, true, 6, 2);
  }

 private:
  ffglqs::FFResult RenderFrame(const ffgl::ProcessOpenGLRecord*) override { return ffglqs::FF_SUCCESS; }
};

LookEffect::LookEffect(const std::string& mainOverride) : effect_(new Effect(FaceSource(mainOverride))) {}
LookEffect::~LookEffect() = default;

std::string LookEffect::VertexText() const { return ffglqs::Plugin::EffectVertexShader(); }
std::string LookEffect::MainPassText() const { return effect_->StandardDeclarations() + effect_->MainText(); }
std::string LookEffect::PrePassText() const { return effect_->StandardDeclarations() + effect_->PreText(); }

bool LookEffect::Set(const std::string& name, float value) {
  for (uint32_t i = 0; i < effect_->ParamCount(); ++i)
    if (effect_->ParamAt(i)->Name() == name) return effect_->ParamAt(i)->SetFloat(value);
  return false;
}

void LookEffect::ResetParameters() {
  for (uint32_t i = 0; i < effect_->ParamCount(); ++i) effect_->ParamAt(i)->ResetToDefault();
}

void LookEffect::SendParameters(GLuint program) const { effect_->SendParamUniforms(program); }

}  // namespace looksb
