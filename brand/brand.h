// Branded<Base>: the branding layer between FXBase and an effect. SetupBrand
// marks the framework as branded (the assembled shader then draws the screen
// logo and the pipeline calls the brand hooks) and adds the brand
// parameters. Per frame it asks for the logo look-up (at most every 2 s, on
// the logo worker) and the brand text rows (drawn on the label worker) and
// hands the brand kit its textures and uniforms.
// Render thread only.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "brand/assets/brand_logo.h"
#include "brand/assets/brand_text.h"
#include "brand/assets/brand_uniforms.h"
#include "brand/brand_setup.h"
#include "framework/gl_pass.h"
#include "framework/texture_units.h"
#include "labels/font_catalogue.h"
#include "labels/label_atlas.h"
#include "platform/platform.h"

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
    params_ = AddBrandParameters(*this, args);
  }

  // Synchronous test mode: the logo look-up and the brand rows are waited
  // for in the frame that asks for them.
  void WaitForPreparedAssets(bool wait) {
    logo_.SetWaitForLookUps(wait);
    brandAtlas_.SetWaitForRows(wait);
  }

  // Whether the logo may be drawn on the screen this frame (a screen
  // placement, loaded or not): without it the screen logo code is idle.
  bool ScreenLogoPlaced() const { return LogoPlacement(params_.logoPlace.Value()) >= 2; }

  // The brand text lines; effects without brand text return none.
  virtual void GetBrandLines(std::vector<std::string>* lines) {
    *lines = DefaultBrandLines(textParamName_, {}, [this](const std::string& name) -> std::optional<std::string> {
      const ffglqs::Param* p = this->FindParam(name);
      if (!p || !p->IsTextual()) return std::nullopt;
      return p->Text();
    });
  }

  void SetBrandUniforms(GLuint programId) override {
    auto location = [programId](const char* name) { return glGetUniformLocation(programId, name); };
    std::vector<std::string> raw;
    GetBrandLines(&raw);
    const std::vector<std::string> lines = PrepareBrandLines(raw, LocalClockTexts());
    float rows[kBrandRows][4] = {};
    const labels::FontCatalogue& catalogue = labels::GetFontCatalogue();
    if (!lines.empty() && !catalogue.empty()) {
      brandAtlas_.Create(kBrandAtlasWidth, kBrandRowHeight, kBrandRows);
      const int font = BrandFontEntry(static_cast<int>(std::lround(params_.font.Value())), catalogue.size());
      for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kBrandRows); ++i) {
        const auto value = BrandRowValue(static_cast<int>(i),
                                         brandAtlas_.SetRow(static_cast<int>(i), catalogue[static_cast<size_t>(font)], lines[i]));
        std::copy(value.begin(), value.end(), rows[i]);
      }
    }
    logo_.RefreshLogo(params_.logo.Value(), static_cast<double>(platform::SteadyNanoseconds()) * 1e-9);
    glActiveTexture(fx::Unit(fx::MainUnits::kBrandText));
    glBindTexture(GL_TEXTURE_2D, lines.empty() ? 0 : brandAtlas_.Texture());
    glActiveTexture(fx::Unit(fx::MainUnits::kBrandLogo));
    glBindTexture(GL_TEXTURE_2D, logo_.Texture());
    glActiveTexture(fx::Unit(fx::kRestingUnit));
    glUniform1i(location("brandTex"), fx::MainUnits::kBrandText);
    glUniform1i(location("brandLogo"), fx::MainUnits::kBrandLogo);
    glUniform4fv(location("brandRow"), kBrandRows, &rows[0][0]);
    glUniform1i(location("brandLines"), static_cast<int>(lines.size()));
    const LogoUniforms u = ComputeLogoUniforms(logo_.Loaded(), logo_.Aspect(), logo_.TextureHeight(),
                                               {params_.logoPlace.Value(), params_.logoSize.Value(),
                                                params_.logoX.Value(), params_.logoY.Value(),
                                                params_.logoOpacity.Value()});
    glUniform4fv(location("brandLogoInfo"), 1, u.info.data());
    glUniform4fv(location("brandLogoPos"), 1, u.pos.data());
  }

  void AfterBrandDraw() override {
    glActiveTexture(fx::Unit(fx::MainUnits::kBrandText));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(fx::Unit(fx::MainUnits::kBrandLogo));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(fx::Unit(fx::kRestingUnit));
  }

  void ReleaseGL() override {
    brandAtlas_.Release();
    logo_.Release();
    Base::ReleaseGL();
  }

 private:
  std::string textParamName_;
  BrandParams params_;
  labels::LabelAtlas brandAtlas_;
  BrandLogo logo_;
};

}  // namespace brand
