// What the quick-start layer's Add…Param calls return: the new parameter's
// index and a reader of its current value. Effects keep the handles and read
// through them, so a parameter's name and default are written once, where it
// is added, and a misspelt name cannot compile into a silent fallback.
// A default-constructed handle refers to no parameter and reads 0, false or
// an empty text.
#pragma once
#include <cstdint>
#include <string>

#include "ffgl/parameter.h"

namespace ffglqs {

class Plugin;

class ParamHandle {
 public:
  ParamHandle() = default;
  ParamHandle(const Plugin* owner, uint32_t index) : owner_(owner), index_(index) {}
  uint32_t Index() const { return index_; }
  // Names a parameter.
  bool Valid() const { return owner_ != nullptr; }

 protected:
  const Param* Get() const;

 private:
  const Plugin* owner_ = nullptr;
  uint32_t index_ = 0;
};

// Range and option parameters read as the shader gets them: the value, or
// the chosen element's value.
class RangeParam : public ParamHandle {
 public:
  using ParamHandle::ParamHandle;
  float Value() const;
};

class OptionParam : public ParamHandle {
 public:
  using ParamHandle::ParamHandle;
  float Value() const;
};

class BoolParam : public ParamHandle {
 public:
  using ParamHandle::ParamHandle;
  bool On() const;
};

// Text and file parameters.
class TextParam : public ParamHandle {
 public:
  using ParamHandle::ParamHandle;
  std::string Value() const;
};

}  // namespace ffglqs
