// Branded<Base>: the branding layer between FXBase and an effect. SetupBrand
// marks the framework as branded (the assembled shader then draws the screen
// logo and the pipeline calls the brand hooks) and adds the brand
// parameters. Per frame it hands the brand kit its uniforms; until the logo
// loader and brand atlas exist these say "no logo, no lines", so the kit
// draws nothing.
#pragma once
#include <string>

#include "brand/brand_setup.h"
#include "framework/gl_pass.h"

namespace brand {

template <class Base>
class Branded : public Base {
 public:
  const std::string& BrandTextParamName() const { return textParamName_; }

 protected:
  // Once, from the effect's constructor: after its own parameters, before
  // EnablePre and SetupEffect.
  void SetupBrand(const std::string& textParamName, const std::string& defaultText, bool addFont,
                  int defaultPlacement, int defaultFontIndex) {
    this->SetBrandFlag();
    textParamName_ = textParamName;
    BrandSetupArgs args{textParamName, defaultText, addFont, defaultPlacement, defaultFontIndex};
    AddBrandParameters(*this, args);
  }

  void SetBrandUniforms(GLuint programId) override {
    const float place = this->GetFloat("Logo_Place", 1.f);
    glUniform1i(glGetUniformLocation(programId, "brandLines"), 0);
    glUniform4f(glGetUniformLocation(programId, "brandLogoInfo"), 0.f, 1.f, place,
                this->GetFloat("Logo_Opacity", 1.f));
    glUniform4f(glGetUniformLocation(programId, "brandLogoPos"), this->GetFloat("Logo_X", 0.f),
                this->GetFloat("Logo_Y", 0.f), this->GetFloat("Logo_Size", 1.f), 1.f);
    glUniform1i(glGetUniformLocation(programId, "brandLogo"), 13);
    glUniform1i(glGetUniformLocation(programId, "brandTex"), 14);
  }

 private:
  std::string textParamName_;
};

}  // namespace brand
