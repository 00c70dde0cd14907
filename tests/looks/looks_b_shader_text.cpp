/*
 * Holds the plug-in's face shader in an effect whose own RenderFrame draws nothing. Callers take
 * the assembled vertex, main and pre pass texts from it for programs of their own. Set and
 * ResetParameters change values in the effect, which reach a program when SendParameters is called
 * for it.
 */
#include "looks_b_shader_text.h"

#include "brand/brand.h"
#include "framework/fx_base.h"
#include "plugin/core/face_limits.h"
#include "plugin/face_parameters.h"
#include "plugin/face_shader.h"

namespace looksb {
namespace {

// The module's face shader source, its main replaced for probes.
std::string FaceSource(const std::string& mainOverride) {
  const std::string& source = visagrid::FaceShaderSource();
  if (mainOverride.empty()) return source;
  // The cut is at the last "void main()", so everything declared before it stays callable from the
  // override; without a match the whole source would be kept.
  return source.substr(0, source.rfind("void main()")) + mainOverride;
}

}  // namespace

class LookEffect::Effect : public brand::Branded<fx::FXBase> {
 public:
  explicit Effect(const std::string& source) {
    visagrid::AddFaceParameters(*this);
    SetupBrand("", "", false, 1, 0);
    EnablePre(visagrid::kEyeClones, visagrid::kMaxFaces);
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
  // The first parameter with this name wins, and the answer is whatever its SetFloat returns.
  for (uint32_t i = 0; i < effect_->ParamCount(); ++i)
    if (effect_->ParamAt(i)->Name() == name) return effect_->ParamAt(i)->SetFloat(value);
  return false;
}

void LookEffect::ResetParameters() {
  for (uint32_t i = 0; i < effect_->ParamCount(); ++i) effect_->ParamAt(i)->ResetToDefault();
}

void LookEffect::SendParameters(GLuint program) const { effect_->SendParamUniforms(program); }

}  // namespace looksb
