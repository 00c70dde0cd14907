// A small effect built on the framework for the tests: its fragment source,
// Studio 3D, pre pass and branding are chosen per test, and it records the
// order in which the pipeline calls its hooks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "brand/brand.h"
#include "framework/fx_base.h"

namespace fxtest {

constexpr const char* kPassThrough =
    "void main()\n"
    "{\n"
    "  fragColor = texture(inputTexture, i_uv);\n"
    "}\n";

struct EffectConfig {
  std::string source = kPassThrough;
  bool studio3D = true;
  int autoMaterial = 6;
  int scopePreset = 2;
  bool brand = false;
  bool pre = false;
  int preWidth = 40, preHeight = 24;
  std::vector<std::string> ownRanges;  // the effect's own parameters, added first
};

class TestEffect : public brand::Branded<fx::FXBase> {
 public:
  explicit TestEffect(const EffectConfig& config) {
    for (const auto& name : config.ownRanges) AddRangeParam(name, 0.f, 1.f, 0.5f);
    if (config.brand) SetupBrand("", "", false, 1, 0);
    if (config.pre) EnablePre(config.preWidth, config.preHeight);
    SetupEffect(config.source, config.studio3D, config.autoMaterial, config.scopePreset);
  }

  // Sets a parameter by name as a host would; false when it does not exist.
  bool Set(const std::string& name, float value) {
    for (uint32_t i = 0; i < ParamCount(); ++i)
      if (ParamAt(i)->Name() == name) return ParamAt(i)->SetFloat(value);
    return false;
  }

  std::vector<std::string> hooks;
  // What PreRead() answers: false lets the pre pass rest.
  bool preRead = true;
  // Runs in the middle of the frame, after the field stage.
  std::function<void()> afterFields;

 protected:
  bool PreRead() const override { return preRead; }
  void SetEffectUniforms() override { hooks.push_back("SetEffectUniforms"); }
  void AfterEffectDraw() override { hooks.push_back("AfterEffectDraw"); }
  void AfterFields() override {
    hooks.push_back("AfterFields");
    if (afterFields) afterFields();
  }
  void SetBrandUniforms(GLuint programId) override {
    hooks.push_back("SetBrandUniforms");
    Branded::SetBrandUniforms(programId);
  }
  void AfterBrandDraw() override {
    hooks.push_back("AfterBrandDraw");
    Branded::AfterBrandDraw();
  }
};

}  // namespace fxtest
