// What a host learns about a plug-in through its metadata queries: identity
// and the parameter table in host order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/visagrid/ffgl_host.h"

namespace visagrid {

struct ParameterDescription {
  uint32_t index = 0;
  std::string name;
  std::string display;  // display name; the name when the plug-in gives none
  uint32_t typeCode = 0;
  std::string type;  // "range", "option", "bool", "text", "file", "event", "buffer"
  bool hasTextValue = false;  // text and file parameters carry strings
  float defaultNumber = 0.0f;
  std::string defaultText;
  float min = 0.0f, max = 1.0f;  // ranges
  std::vector<std::string> elements;  // option names, in order
  std::vector<float> elementValues;   // option values, same order
  std::vector<std::string> extensions;  // file parameters
  std::string group;
};

struct PluginDescription {
  std::string id;
  std::string name;
  uint32_t apiMajor = 0, apiMinor = 0;
  uint32_t versionMajor = 0, versionMinor = 0;
  std::string type;  // "effect", "source", "mixer"
  std::vector<ParameterDescription> parameters;
};

// GET_INFO and GET_EXTENDED_INFO; may run before INITIALISE_V2.
void ReadIdentity(FfglHost& host, PluginDescription* description);

// The parameter table from the metadata queries; display names start as the
// names.
void ReadParameters(FfglHost& host, PluginDescription* description);

// Display names asked of a live instance, as a host's parameter panel does;
// a parameter without one keeps its name.
void ReadDisplayNames(FfglHost& host, void* instance, PluginDescription* description);

// Shortest decimal text that reads back as the same float ("0.3", "1", "-2.5"),
// whole numbers in plain digits ("40").
std::string FloatText(float value);

}  // namespace visagrid
