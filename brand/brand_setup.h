// Brand set-up: the parameters an effect gets when it switches branding on
// (an optional brand text and font, always the six logo parameters in the
// group "Logo"). Runs once in the effect's constructor.
#pragma once
#include <string>
#include <vector>

#include "ffgl/quickstart.h"

namespace brand {

struct BrandSetupArgs {
  std::string textParamName;     // empty: the effect has no brand text
  std::string defaultText;
  bool addFont = false;
  int defaultPlacement = 1;      // Logo_Place index
  int defaultFontIndex = 0;
};

// Logo_Place elements in index order.
const std::vector<std::string>& LogoPlacements();

// Adds the brand parameters after the effect's own. fontNames are the font
// catalogue's display names in catalogue order; with none, no Font parameter
// can be offered and none is added.
void AddBrandParameters(ffglqs::Plugin& plugin, const BrandSetupArgs& args, const std::vector<std::string>& fontNames);

}  // namespace brand
