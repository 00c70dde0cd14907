/*
 * Asks a plug-in about itself through FfglHost::Call and copies the answers into a
 * PluginDescription. ReadIdentity and ReadParameters query without an instance; ReadDisplayNames
 * needs an instance and the table ReadParameters has built, and changes only the display names.
 * Each answer is an FFMixed read either as a pointer or as 32 bits, depending on the query and the
 * parameter's type. Answers the table cannot do without throw HostError when they fail, while
 * optional ones fall back to defaults or empty text.
 */
#include "tools/visagrid/plugin_description.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace visagrid {
namespace {

// Strings from the plug-in are read up to a bound, so an unterminated one
// cannot run us off into unrelated memory forever.
constexpr size_t kMaxString = 4096;

// Copies the text, so the result does not depend on the plug-in keeping its memory. Null gives an
// empty string, and longer text is cut at kMaxString bytes.
std::string BoundedString(const void* pointer) {
  if (!pointer) return std::string();
  const char* text = static_cast<const char*>(pointer);
  return std::string(text, strnlen(text, kMaxString));
}

// A pointer answer; FF_FAIL (in the low half) and null both mean "none".
bool IsPointerAnswer(ffgl::FFMixed result) {
  return result.PointerValue != nullptr && result.UIntValue != ffgl::kFail;
}

std::string TypeName(uint32_t code) {
  switch (code) {
    case ffgl::TYPE_BOOLEAN: return "bool";
    case ffgl::TYPE_EVENT: return "event";
    case ffgl::TYPE_OPTION: return "option";
    case ffgl::TYPE_TEXT: return "text";
    case ffgl::TYPE_FILE: return "file";
    case ffgl::TYPE_BUFFER: return "buffer";
    default: return "range";  // standard, integer, colour, position and hue/saturation/...
  }
}

// The plug-in writes into a local buffer through the record. It is told of 256 bytes while the
// zeroed buffer has 257, so the last byte stays a terminator. A refused query and an empty answer
// both return an empty string, which callers treat as "none given".
std::string StringQuery(FfglHost& host, uint32_t code, uint32_t index, void* instance) {
  char buffer[257];
  std::memset(buffer, 0, sizeof buffer);
  ffgl::GetStringRecord record{index, buffer, sizeof buffer - 1};
  ffgl::FFMixed result = host.Call(code, PointerArg(&record), instance);
  if (result.UIntValue != ffgl::kSuccess) return std::string();
  return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

// For fixed-size character fields that may fill their whole width with no terminator: reading
// stops at size, then trailing spaces go, so "AB  " becomes "AB".
std::string PaddedName(const char* chars, size_t size) {
  std::string text(chars, strnlen(chars, size));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string FloatText(float value) {
  // NaN never equals itself, so the read-back test below could not accept it.
  if (std::isnan(value)) return "nan";
  char text[32];
  // Whole numbers in plain digits: %g's shortest form of 40 is "4e+01".
  if (std::fabs(value) < 1e9f && value == std::trunc(value)) {
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
  }
  // Tries more digits until the text reads back equal: 0.15 fails with one digit and stops at
  // "0.15" with two. Nine significant digits are enough for every float, so the last try is exact.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

void ReadIdentity(FfglHost& host, PluginDescription* description) {
  ffgl::FFMixed info = host.Call(ffgl::GET_INFO, UIntArg(0), nullptr);
  if (!IsPointerAnswer(info)) throw HostError("GET_INFO failed: no plug-in info record");
  const auto* record = static_cast<const ffgl::PluginInfo*>(info.PointerValue);
  description->id = PaddedName(record->PluginUniqueID, sizeof record->PluginUniqueID);
  description->name = PaddedName(record->PluginName, sizeof record->PluginName);
  description->apiMajor = record->APIMajorVersion;
  description->apiMinor = record->APIMinorVersion;
  switch (record->PluginType) {
    case ffgl::TYPE_EFFECT: description->type = "effect"; break;
    case ffgl::TYPE_SOURCE: description->type = "source"; break;
    case ffgl::TYPE_MIXER: description->type = "mixer"; break;
    default: description->type = "type " + std::to_string(record->PluginType); break;
  }
  ffgl::FFMixed extended = host.Call(ffgl::GET_EXTENDED_INFO, UIntArg(0), nullptr);
  // Optional, unlike GET_INFO: without this record the version fields keep what they held.
  if (IsPointerAnswer(extended)) {
    const auto* ext = static_cast<const ffgl::PluginExtendedInfo*>(extended.PointerValue);
    description->versionMajor = ext->PluginMajorVersion;
    description->versionMinor = ext->PluginMinorVersion;
  }
}

void ReadParameters(FfglHost& host, PluginDescription* description) {
  ffgl::FFMixed count = host.Call(ffgl::GET_NUM_PARAMETERS, UIntArg(0), nullptr);
  if (count.UIntValue == ffgl::kFail) throw HostError("GET_NUM_PARAMETERS failed");
  // A count this large is a broken answer, not a parameter table.
  if (count.UIntValue > 10000) throw HostError("GET_NUM_PARAMETERS answered " + std::to_string(count.UIntValue));
  // A throw further down leaves the parameters read so far in the table, so it is complete only
  // when this method returns.
  description->parameters.clear();
  for (uint32_t i = 0; i < count.UIntValue; ++i) {
    ParameterDescription p;
    p.index = i;
    std::string context = "parameter " + std::to_string(i);
    ffgl::FFMixed name = host.Call(ffgl::GET_PARAMETER_NAME, UIntArg(i), nullptr, context);
    if (!IsPointerAnswer(name)) throw HostError("GET_PARAMETER_NAME (" + context + ") failed");
    p.name = BoundedString(name.PointerValue);
    p.typeCode = host.Call(ffgl::GET_PARAMETER_TYPE, UIntArg(i), nullptr, context).UIntValue;
    // Must come before TypeName, whose default would label a failed answer "range".
    if (p.typeCode == ffgl::kFail) throw HostError("GET_PARAMETER_TYPE (" + context + ") failed");
    p.type = TypeName(p.typeCode);
    p.hasTextValue = p.typeCode == ffgl::TYPE_TEXT || p.typeCode == ffgl::TYPE_FILE;

    // The same answer is a string pointer for text and file parameters and the bits of a float for
    // the others, so the type has to be known first.
    ffgl::FFMixed def = host.Call(ffgl::GET_PARAMETER_DEFAULT, UIntArg(i), nullptr, context);
    if (p.hasTextValue) {
      p.defaultText = IsPointerAnswer(def) ? BoundedString(def.PointerValue) : std::string();
    } else {
      p.defaultNumber = ffgl::BitsFloat(def.UIntValue);
    }

    if (p.type == "range") {
      // The record starts at 0 to 1 and is copied only on success, so a plug-in that refuses the
      // query leaves the parameter's own 0 to 1 in place.
      ffgl::GetRangeRecord range{i, 0.0f, 1.0f};
      if (host.Call(ffgl::GET_RANGE, PointerArg(&range), nullptr, context).UIntValue == ffgl::kSuccess) {
        p.min = range.min;
        p.max = range.max;
      }
    }
    if (p.typeCode == ffgl::TYPE_OPTION) {
      uint32_t elements = host.Call(ffgl::GET_NUM_PARAMETER_ELEMENTS, UIntArg(i), nullptr, context).UIntValue;
      if (elements == ffgl::kFail || elements > 10000) throw HostError("GET_NUM_PARAMETER_ELEMENTS (" + context + ") failed");
      for (uint32_t e = 0; e < elements; ++e) {
        ffgl::GetParameterElementRecord record{i, e};
        ffgl::FFMixed elementName = host.Call(ffgl::GET_PARAMETER_ELEMENT_NAME, PointerArg(&record), nullptr, context);
        ffgl::FFMixed elementValue = host.Call(ffgl::GET_PARAMETER_ELEMENT_VALUE, PointerArg(&record), nullptr, context);
        // An unnamed element still adds an empty string, so elements and elementValues stay the
        // same length and one index serves both.
        p.elements.push_back(IsPointerAnswer(elementName) ? BoundedString(elementName.PointerValue) : std::string());
        p.elementValues.push_back(ffgl::BitsFloat(elementValue.UIntValue));
      }
    }
    if (p.typeCode == ffgl::TYPE_FILE) {
      uint32_t extensions =
          host.Call(ffgl::GET_NUM_FILE_PARAMETER_EXTENSIONS, UIntArg(i), nullptr, context).UIntValue;
      // A failed count means no extensions here, where a failed option count throws. Single
      // extensions that fail are skipped, so the list can be shorter than the count.
      if (extensions == ffgl::kFail) extensions = 0;
      for (uint32_t e = 0; e < extensions && e < 1000; ++e) {
        ffgl::FileExtensionRecord record{i, e};
        ffgl::FFMixed ext = host.Call(ffgl::GET_FILE_PARAMETER_EXTENSION, PointerArg(&record), nullptr, context);
        if (IsPointerAnswer(ext)) p.extensions.push_back(BoundedString(ext.PointerValue));
      }
    }
    p.group = StringQuery(host, ffgl::GET_PARAM_GROUP, i, nullptr);
    p.display = p.name;
    description->parameters.push_back(std::move(p));
  }
}

void ReadDisplayNames(FfglHost& host, void* instance, PluginDescription* description) {
  for (auto& p : description->parameters) {
    std::string display = StringQuery(host, ffgl::GET_PARAM_DISPLAY_NAME, p.index, instance);
    // Falls back to the name rather than the previous display text, so a repeated call with
    // another instance leaves nothing stale.
    p.display = display.empty() ? p.name : display;
  }
}

}  // namespace visagrid
