#include "brand/brand_setup.h"

#include <algorithm>

#include "labels/font_catalogue.h"

namespace brand {

const std::vector<std::string>& LogoPlacements() {
  static const std::vector<std::string> names = {"Off",         "With Text",    "Top Left", "Top Right",
                                                 "Bottom Left", "Bottom Right", "Center"};
  return names;
}

std::vector<std::string> CatalogueFontNames() {
  std::vector<std::string> names;
  for (const auto& entry : labels::GetFontCatalogue()) names.push_back(entry.name);
  return names;
}

void AddBrandParameters(ffglqs::Plugin& plugin, const BrandSetupArgs& args, const FontNameSource& fontSource) {
  if (!args.textParamName.empty() && !plugin.FindParam(args.textParamName))
    plugin.AddTextParam(args.textParamName, args.defaultText);
  const std::vector<std::string> fontNames =
      args.addFont && !plugin.FindParam("Font") && fontSource ? fontSource() : std::vector<std::string>();
  if (!fontNames.empty()) {
    const int index = std::clamp(args.defaultFontIndex, 0, static_cast<int>(fontNames.size()) - 1);
    const uint32_t font = plugin.AddOptionParam("Font", fontNames, index).Index();
    if (!args.textParamName.empty()) plugin.SetParamGroup(font, "Text");
  }
  const int placement = std::clamp(args.defaultPlacement, 0, static_cast<int>(LogoPlacements().size()) - 1);
  const uint32_t logoParams[] = {
      plugin.AddFileParam("Logo", {"png", "jpg", "jpeg", "bmp", "tga", "gif"}).Index(),
      plugin.AddOptionParam("Logo_Place", LogoPlacements(), placement).Index(),
      plugin.AddRangeParam("Logo_Size", 0.1f, 4.f, 1.f).Index(),
      plugin.AddRangeParam("Logo_X", -0.5f, 0.5f, 0.f).Index(),
      plugin.AddRangeParam("Logo_Y", -0.5f, 0.5f, 0.f).Index(),
      plugin.AddRangeParam("Logo_Opacity", 0.f, 1.f, 1.f).Index(),
  };
  for (uint32_t index : logoParams) plugin.SetParamGroup(index, "Logo");
}

}  // namespace brand
