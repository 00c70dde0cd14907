// The face shader as the framework assembles it for the plug-in (standard
// declarations, safe maths, common library, wrapper main), held by an
// effect with the plug-in's parameter table, so parameters reach the
// shader through the real upload. The face shader's main can be replaced
// for probes.
#pragma once
#include <memory>
#include <string>

#include "gl/gl.h"
#include "plugin/core/face_reach.h"

namespace testsupport {

class FaceShaderEffect {
 public:
  explicit FaceShaderEffect(const std::string& mainOverride);
  ~FaceShaderEffect();
  FaceShaderEffect(const FaceShaderEffect&) = delete;
  FaceShaderEffect& operator=(const FaceShaderEffect&) = delete;

  std::string VertexText() const;
  std::string MainPassText() const;
  std::string PrePassText() const;  // the Eye Clone layout pre pass
  // Sets a parameter by name as a host would; false when there is none.
  bool Set(const std::string& name, float value);
  float Value(const std::string& name) const;  // 0 when there is none
  void ResetParameters();  // every parameter back to its default
  void SendParameters(GLuint program) const;
  // The parameters the looks' reach depends on, as the plug-in reads them.
  visagrid::ReachParams ReachParameters() const;

 private:
  class Effect;
  std::unique_ptr<Effect> effect_;
};

}  // namespace testsupport
