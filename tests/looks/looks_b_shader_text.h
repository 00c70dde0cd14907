// The face shader as the framework assembles it for the plug-in (standard
// declarations, safe maths, common library, wrapper main), held by an
// effect with the plug-in's parameter table, so parameters reach the
// shader through the real upload. The face shader's main can be replaced
// for probes.
#pragma once
#include <memory>
#include <string>

#include "gl/gl.h"

namespace looksb {

class LookEffect {
 public:
  explicit LookEffect(const std::string& mainOverride);
  ~LookEffect();
  LookEffect(const LookEffect&) = delete;
  LookEffect& operator=(const LookEffect&) = delete;

  std::string VertexText() const;
  std::string MainPassText() const;
  std::string PrePassText() const;  // the Eye Clone layout pre pass
  // Sets a parameter by name as a host would; false when there is none.
  bool Set(const std::string& name, float value);
  void ResetParameters();  // every parameter back to its default
  void SendParameters(GLuint program) const;

 private:
  class Effect;
  std::unique_ptr<Effect> effect_;
};

}  // namespace looksb
