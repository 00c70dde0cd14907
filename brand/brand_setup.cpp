/*
 * Registers the brand parameters on a plugin and returns the handles that Branded reads each
 * frame. A text or Font parameter the effect already has is kept instead of added twice, while the
 * logo parameters are added on every call. Option values are indices, so the order of both name
 * lists carries meaning.
 */
#include "brand/brand_setup.h"

#include <algorithm>

#include "labels/font_catalogue.h"

namespace brand {

const std::vector<std::string>& LogoPlacements() {
  // ScreenLogoPlaced tests for 2 and above, so the two entries without a screen position must stay
  // first.
  static const std::vector<std::string> names = {"Off",         "With Text",    "Top Left", "Top Right",
                                                 "Bottom Left", "Bottom Right", "Center"};
  return names;
}

std::vector<std::string> CatalogueFontNames() {
  std::vector<std::string> names;
  // Keeps catalogue order, because SetBrandUniforms turns the chosen option back into a catalogue
  // entry.
  for (const auto& entry : labels::GetFontCatalogue()) names.push_back(entry.name);
  return names;
}

BrandParams AddBrandParameters(ffglqs::Plugin& plugin, const BrandSetupArgs& args, const FontNameSource& fontSource) {
  BrandParams params;
  if (!args.textParamName.empty() && !plugin.FindParam(args.textParamName))
    plugin.AddTextParam(args.textParamName, args.defaultText);
  // An effect that lists its fonts itself keeps its own Font: the brand
  // text draws with the same choice.
  for (uint32_t i = 0; i < plugin.ParamCount(); ++i)
    if (plugin.ParamAt(i)->Name() == "Font") params.font = ffglqs::OptionParam(&plugin, i);
  // The source is called only when a Font is wanted and the effect has none.
  const std::vector<std::string> fontNames =
      args.addFont && !params.font.Valid() && fontSource ? fontSource() : std::vector<std::string>();
  if (!fontNames.empty()) {
    // The list is not empty here, so the upper bound is at least 0, as std::clamp needs.
    const int index = std::clamp(args.defaultFontIndex, 0, static_cast<int>(fontNames.size()) - 1);
    params.font = plugin.AddOptionParam("Font", fontNames, index);
    if (!args.textParamName.empty()) plugin.SetParamGroup(params.font.Index(), "Text");
  }
  // With seven names, 9 becomes 6 (Center) and -1 becomes 0 (Off).
  const int placement = std::clamp(args.defaultPlacement, 0, static_cast<int>(LogoPlacements().size()) - 1);
  params.logo = plugin.AddFileParam("Logo", {"png", "jpg", "jpeg", "bmp", "tga", "gif"});
  params.logoPlace = plugin.AddOptionParam("Logo_Place", LogoPlacements(), placement);
  params.logoSize = plugin.AddRangeParam("Logo_Size", 0.1f, 4.f, 1.f);
  params.logoX = plugin.AddRangeParam("Logo_X", -0.5f, 0.5f, 0.f);
  params.logoY = plugin.AddRangeParam("Logo_Y", -0.5f, 0.5f, 0.f);
  params.logoOpacity = plugin.AddRangeParam("Logo_Opacity", 0.f, 1.f, 1.f);
  for (uint32_t index : {params.logo.Index(), params.logoPlace.Index(), params.logoSize.Index(), params.logoX.Index(),
                         params.logoY.Index(), params.logoOpacity.Index()})
    plugin.SetParamGroup(index, "Logo");
  return params;
}

}  // namespace brand
