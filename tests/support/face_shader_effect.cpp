/*
 * Holds an effect that never draws: it registers the face parameters, takes the face shader
 * source, and hands out the assembled texts and the parameter uniforms for a caller that links and
 * draws by itself.
 */
#include "face_shader_effect.h"

#include "brand/brand.h"
#include "framework/fx_base.h"
#include "plugin/core/face_limits.h"
#include "plugin/face_parameters.h"
#include "plugin/face_shader.h"

namespace testsupport {
namespace {

// The module's face shader source, its main replaced for probes.
std::string FaceSource(const std::string& mainOverride) {
  const std::string& source = visagrid::FaceShaderSource();
  if (mainOverride.empty()) return source;
  // Cuts at the last "void main()", so all the declarations and functions before it stay available
  // to the probe's main.
  return source.substr(0, source.rfind("void main()")) + mainOverride;
}

}  // namespace

class FaceShaderEffect::Effect : public brand::Branded<fx::FXBase> {
 public:
  // The parameters are added in the initialiser list, so they are registered before SetupEffect
  // runs.
  explicit Effect(const std::string& source) : params(visagrid::AddFaceParameters(*this)) {
    SetupBrand("", "", false, 1, 0);
    EnablePre(visagrid::kEyeClones, visagrid::kMaxFaces);
    SetupEffect(source, true, 6, 2);
  }

  const visagrid::FaceParams params;

 private:
  ffglqs::FFResult RenderFrame(const ffgl::ProcessOpenGLRecord*) override { return ffglqs::FF_SUCCESS; }
};

FaceShaderEffect::FaceShaderEffect(const std::string& mainOverride) : effect_(new Effect(FaceSource(mainOverride))) {}
// Defined here because unique_ptr needs the complete Effect to delete it.
FaceShaderEffect::~FaceShaderEffect() = default;

std::string FaceShaderEffect::VertexText() const { return ffglqs::Plugin::EffectVertexShader(); }
std::string FaceShaderEffect::MainPassText() const { return effect_->StandardDeclarations() + effect_->MainText(); }
std::string FaceShaderEffect::PrePassText() const { return effect_->StandardDeclarations() + effect_->PreText(); }

// The first parameter of that name is set. The result is SetFloat's own, so false can also mean
// that the parameter refused the value.
bool FaceShaderEffect::Set(const std::string& name, float value) {
  for (uint32_t i = 0; i < effect_->ParamCount(); ++i)
    if (effect_->ParamAt(i)->Name() == name) return effect_->ParamAt(i)->SetFloat(value);
  return false;
}

// A misspelt name reads as 0 with no other sign, while Set reports it.
float FaceShaderEffect::Value(const std::string& name) const {
  const ffglqs::Param* param = effect_->FindParam(name);
  return param ? param->Float() : 0.0f;
}

void FaceShaderEffect::ResetParameters() {
  for (uint32_t i = 0; i < effect_->ParamCount(); ++i) effect_->ParamAt(i)->ResetToDefault();
}

void FaceShaderEffect::SendParameters(GLuint program) const { effect_->SendParamUniforms(program); }

visagrid::ReachParams FaceShaderEffect::ReachParameters() const { return visagrid::FaceReachParams(effect_->params); }

}  // namespace testsupport
