// Brand set-up: the parameters an effect gets when it switches branding on
// (an optional brand text and font, always the six logo parameters in the
// group "Logo"). Runs once in the effect's constructor.
#pragma once
#include <functional>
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

// The display names of a font list in its order, asked for only when a Font
// parameter is to be added.
using FontNameSource = std::function<std::vector<std::string>()>;

// The process font catalogue's display names (built on first use).
std::vector<std::string> CatalogueFontNames();

// The brand layer's parameters, read through their handles. font is the
// effect's own Font where it has one, else the one added here; a handle
// that names no parameter reads 0 or "".
struct BrandParams {
  ffglqs::OptionParam font;
  ffglqs::TextParam logo;
  ffglqs::OptionParam logoPlace;
  ffglqs::RangeParam logoSize, logoX, logoY, logoOpacity;
};

// Adds the brand parameters after the effect's own; a Font parameter offers
// the names of fontNames (no Font parameter when that list is empty).
BrandParams AddBrandParameters(ffglqs::Plugin& plugin, const BrandSetupArgs& args,
                               const FontNameSource& fontNames = CatalogueFontNames);

}  // namespace brand
