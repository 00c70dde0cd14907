/*
 * Turns one NAME=VALUE argument into the value to send for a parameter. ResolveParameterValue
 * splits the text, looks the name up in the plug-in's table and then reads the value according to
 * the parameter's type. Whatever does not fit ends in a HostError that quotes the input, so a
 * returned value has always matched a parameter.
 */
#include "tools/visagrid/parameter_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace visagrid {
namespace {

std::string Lower(std::string text) {
  // The cast is needed because tolower is undefined for negative values, which bytes above 127
  // have where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The whole text must be a number: "0.5x" stops before the end and is refused, "1e99" sets errno,
// and "nan" or "inf" fails the finite test. On false, value is left untouched.
bool ParseNumber(const std::string& text, float* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  float parsed = std::strtof(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// Three passes, so an exact name beats a display name and both beat a match that ignores case.
// With parameters "Mix" and "mix", asking for "mix" finds the second. The result points into the
// description and lives no longer than it does.
const ParameterDescription* FindParameter(const PluginDescription& d, const std::string& name) {
  for (const auto& p : d.parameters)
    if (p.name == name) return &p;
  for (const auto& p : d.parameters)
    if (p.display == name) return &p;
  for (const auto& p : d.parameters)
    if (Lower(p.name) == Lower(name) || Lower(p.display) == Lower(name)) return &p;
  return nullptr;
}

}  // namespace

ParameterValue ResolveParameterValue(const PluginDescription& description, const std::string& assignment) {
  // Only the first equals sign splits, so "Title=a=b" sets Title to "a=b". An empty value passes
  // here and is valid for text.
  size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0) throw HostError("--set expects NAME=VALUE, got \"" + assignment + "\"");
  std::string name = assignment.substr(0, equals);
  std::string text = assignment.substr(equals + 1);
  const ParameterDescription* p = FindParameter(description, name);
  if (!p) throw HostError("--set " + name + ": the plug-in has no parameter of that name");

  ParameterValue value;
  value.index = p->index;
  value.name = p->name;
  const std::string bad = "--set " + name + ": \"" + text + "\" is not a value of this " + p->type + " parameter";
  if (p->hasTextValue) {
    value.isText = true;
    value.text = text;
  } else if (p->type == "option") {
    // Names are tried before indices. With elements "2", "4" and "8", the text "2" selects the
    // first element, not the one at index 2.
    for (size_t e = 0; e < p->elements.size(); ++e)
      if (p->elements[e] == text || Lower(p->elements[e]) == Lower(text)) {
        value.number = p->elementValues[e];
        return value;
      }
    float index = 0.0f;
    // The index counts from zero and must be whole: with three elements, 0 to 2 pass, while 1.5,
    // -1 and 3 are refused before the lookup.
    if (!ParseNumber(text, &index) || index != std::floor(index) || index < 0 ||
        index >= static_cast<float>(p->elements.size()))
      throw HostError(bad);
    value.number = p->elementValues[static_cast<size_t>(index)];
  } else if (p->type == "bool" || p->type == "event") {
    std::string lower = Lower(text);
    if (lower == "1" || lower == "true" || lower == "on") value.number = 1.0f;
    else if (lower == "0" || lower == "false" || lower == "off") value.number = 0.0f;
    else throw HostError(bad);
  } else if (!ParseNumber(text, &value.number)) {
    throw HostError(bad);
  }
  return value;
}

}  // namespace visagrid
