// Parameter kinds and the host-facing value rules.
#include "ffgl/parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ffglqs {

// The name is copied into name_ first and then moved into displayName_. This relies on name_ being
// declared before displayName_; the other way round name_ would end up empty.
Param::Param(ParamKind kind, std::string name) : kind_(kind), name_(name), displayName_(std::move(name)) {}

Param Param::Range(std::string name, float minimum, float maximum, float defaultValue) {
  Param p(ParamKind::Range, std::move(name));
  p.min_ = minimum;
  p.max_ = maximum;
  p.defaultFloat_ = p.value_ = defaultValue;
  return p;
}

Param Param::Option(std::string name, std::vector<std::string> elements, int defaultIndex) {
  Param p(ParamKind::Option, std::move(name));
  // Each element answers its own index: hosts send the chosen element's value.
  for (auto& e : elements) p.elements_.push_back({std::move(e), static_cast<float>(p.elements_.size())});
  p.min_ = 0.f;
  // The empty case is split off because size() - 1 would wrap around. Three elements give the
  // limits 0 and 2.
  p.max_ = p.elements_.empty() ? 0.f : static_cast<float>(p.elements_.size() - 1);
  // With three elements a default index of 7 becomes 2, and -1 becomes 0.
  p.defaultFloat_ = p.value_ = std::clamp(static_cast<float>(defaultIndex), p.min_, p.max_);
  return p;
}

Param Param::Bool(std::string name, bool defaultValue) {
  Param p(ParamKind::Bool, std::move(name));
  p.defaultFloat_ = p.value_ = defaultValue ? 1.f : 0.f;
  return p;
}

// Keeps the initial value 0, so an event starts as off.
Param Param::Event(std::string name) { return Param(ParamKind::Event, std::move(name)); }

Param Param::Text(std::string name, std::string defaultText) {
  Param p(ParamKind::Text, std::move(name));
  p.defaultText_ = p.text_ = std::move(defaultText);
  return p;
}

Param Param::File(std::string name, std::vector<std::string> extensions) {
  Param p(ParamKind::File, std::move(name));
  p.extensions_ = std::move(extensions);
  return p;
}

uint32_t Param::FfglType() const {
  switch (kind_) {
    case ParamKind::Range: return ffgl::TYPE_STANDARD;
    case ParamKind::Option: return ffgl::TYPE_OPTION;
    case ParamKind::Bool: return ffgl::TYPE_BOOLEAN;
    case ParamKind::Event: return ffgl::TYPE_EVENT;
    case ParamKind::Text: return ffgl::TYPE_TEXT;
    case ParamKind::File: return ffgl::TYPE_FILE;
  }
  return ffgl::TYPE_STANDARD;
}

bool Param::SetFloat(float value) {
  // NaN has to be refused before the clamps below, which would let it through.
  if (IsTextual() || !std::isfinite(value)) return false;
  switch (kind_) {
    // std::clamp requires low <= high, so the limits are sorted to allow a range declared from
    // high to low.
    case ParamKind::Range: value_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_)); break;
    // Rounds to a whole index first: with three elements 1.6 selects 2, and 5 is clamped to 2.
    case ParamKind::Option: value_ = std::clamp(std::round(value), min_, max_); break;
    // Bool and Event store exactly 0 or 1; 0.3 counts as on.
    default: value_ = value != 0.f ? 1.f : 0.f; break;
  }
  return true;
}

bool Param::SetText(const char* text) {
  if (!IsTextual()) return false;
  // A null pointer clears the text rather than failing.
  text_ = text ? text : "";
  return true;
}

void Param::ResetToDefault() {
  value_ = defaultFloat_;
  text_ = defaultText_;
}

std::string Param::DisplayValue() const {
  char buffer[64];
  switch (kind_) {
    case ParamKind::Range:
      // Even the largest float needs only 44 characters in this format, so the buffer suffices.
      std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(value_));
      return buffer;
    case ParamKind::Option: {
      // A negative float must not be converted to size_t, hence the floor at 0.
      const auto index = static_cast<size_t>(std::max(0.f, value_));
      return index < elements_.size() ? elements_[index].name : std::string();
    }
    case ParamKind::Bool:
    case ParamKind::Event: return value_ != 0.f ? "On" : "Off";
    case ParamKind::Text:
    case ParamKind::File: return text_;
  }
  return std::string();
}

}  // namespace ffglqs
