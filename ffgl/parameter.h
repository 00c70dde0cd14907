// One host-visible parameter: kind, name, display name, group, range,
// option elements, file extensions, default and current value. Values that
// arrive from the host are made safe here: non-finite floats are refused,
// ranges and option indices are clamped, texts are copied.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace ffglqs {

enum class ParamKind { Range, Option, Bool, Event, Text, File };

struct ParamElement {
  std::string name;
  float value = 0.f;
};

class Param {
 public:
  static Param Range(std::string name, float minimum, float maximum, float defaultValue);
  static Param Option(std::string name, std::vector<std::string> elements, int defaultIndex);
  static Param Bool(std::string name, bool defaultValue);
  static Param Event(std::string name);
  static Param Text(std::string name, std::string defaultText);
  static Param File(std::string name, std::vector<std::string> extensions);

  ParamKind Kind() const { return kind_; }
  uint32_t FfglType() const;
  bool IsTextual() const { return kind_ == ParamKind::Text || kind_ == ParamKind::File; }
  const std::string& Name() const { return name_; }
  const std::string& DisplayName() const { return displayName_; }
  void SetDisplayName(std::string display) { displayName_ = std::move(display); }
  const std::string& Group() const { return group_; }
  void SetGroup(std::string group) { group_ = std::move(group); }
  float Min() const { return min_; }
  float Max() const { return max_; }
  const std::vector<ParamElement>& Elements() const { return elements_; }
  std::vector<ParamElement>& Elements() { return elements_; }
  const std::vector<std::string>& Extensions() const { return extensions_; }

  float DefaultFloat() const { return defaultFloat_; }
  const std::string& DefaultText() const { return defaultText_; }
  float Float() const { return value_; }
  const std::string& Text() const { return text_; }

  // Host writes. False (and no change) for a non-finite float or a value of
  // the wrong kind.
  bool SetFloat(float value);
  bool SetText(const char* text);
  void ResetToDefault();

  // The text a host shows for the current value.
  std::string DisplayValue() const;

 private:
  Param(ParamKind kind, std::string name);
  ParamKind kind_;
  std::string name_, displayName_, group_;
  float min_ = 0.f, max_ = 1.f;
  float defaultFloat_ = 0.f, value_ = 0.f;
  std::string defaultText_, text_;
  std::vector<ParamElement> elements_;
  std::vector<std::string> extensions_;
};

}  // namespace ffglqs
