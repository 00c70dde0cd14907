// `--set NAME=VALUE` turned into the SET_PARAMETER value a host would send:
// ranges and booleans as float bits, options by element name or index (sent
// as the element's value), text and file parameters as strings.
#pragma once
#include <string>

#include "tools/visagrid/plugin_description.h"

namespace visagrid {

struct ParameterValue {
  uint32_t index = 0;
  std::string name;
  bool isText = false;
  float number = 0.0f;
  std::string text;
};

// Parses "NAME=VALUE" against the table (name, then display name, then
// either ignoring case). Throws HostError naming what did not match.
ParameterValue ResolveParameterValue(const PluginDescription& description, const std::string& assignment);

}  // namespace visagrid
