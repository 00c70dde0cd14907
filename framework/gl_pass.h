// Small GL helpers every framework pass shares: ping-pong target pairs,
// uniform setters by name, a scoped pass that binds a target and a program
// and hands the host's bindings back afterwards, and the binding of a pass
// program's inputs.
#pragma once
#include <array>
#include <initializer_list>
#include <optional>

#include "framework/pipeline_math.h"
#include "gl/gl.h"
#include "gl/objects.h"
#include "gl/state.h"

namespace fx {

// Two targets used alternately; the current one is the one written last.
class TargetPair {
 public:
  bool Create(Size size, ovgl::TargetFormat format);
  void Reset();
  bool Valid() const { return targets_[0].Valid() && targets_[1].Valid(); }
  const ovgl::RenderTarget& Current() const { return targets_[index_]; }
  const ovgl::RenderTarget& Next() const { return targets_[index_ ^ 1]; }
  // Target 0 or 1, whichever is current, and the index of the next one, for
  // a framebuffer that writes the next targets of pairs flipped together.
  const ovgl::RenderTarget& At(int index) const { return targets_[index & 1]; }
  int NextIndex() const { return index_ ^ 1; }
  void Flip() { index_ ^= 1; }
  // Fills both with transparent black.
  void Clear() const;

 private:
  ovgl::RenderTarget targets_[2];
  int index_ = 0;
};

void ClearTarget(const ovgl::RenderTarget& target);
// Whether the bound draw framebuffer's first colour buffer keeps 8-bit
// unsigned normalised channels without sRGB encoding, as an RGBA8 target
// does: a picture drawn into it straight then equals one drawn through an
// RGBA8 target and copied.
bool DrawBufferKeepsEightBits();

void SetUniform(GLuint program, const char* name, int value);
void SetUniform(GLuint program, const char* name, float value);
void SetUniform(GLuint program, const char* name, float x, float y);
// Binds texture on unit and points the sampler uniform at it.
void BindSampler(GLuint program, const char* name, int unit, GLuint texture);

// Units first to end - 1.
struct UnitRange {
  int first = 0, end = 0;
};

// Keeps the 2D bindings of the given units (at most 16, the least GL 4.1
// offers) and puts them back, last unit first, when it goes out of scope.
class ScopedUnits {
 public:
  explicit ScopedUnits(std::initializer_list<int> units);
  explicit ScopedUnits(UnitRange units);
  ScopedUnits(const ScopedUnits&) = delete;
  ScopedUnits& operator=(const ScopedUnits&) = delete;

 private:
  void Keep(size_t slot, int unit);
  std::array<std::optional<ovgl::ScopedUnitTextureBinding>, 16> keep_;
};

// One draw into a target: binds its framebuffer, viewport (0, 0, size) and
// the program, with blending off; the destructor puts all of it back, the
// texture bindings of the units below kKeptUnits and the active unit included.
class ScopedPass {
 public:
  // Units below this one are kept by the pass itself.
  static constexpr int kKeptUnits = 2;

  ScopedPass(const ovgl::RenderTarget& target, GLuint program);
  // Into any framebuffer of ours of that size (one that writes several
  // targets at once, say).
  ScopedPass(GLuint framebuffer, Size size, GLuint program);
  ScopedPass(const ScopedPass&) = delete;
  ScopedPass& operator=(const ScopedPass&) = delete;

 private:
  ovgl::ScopedFramebufferBinding keepFramebuffer_;
  ovgl::ScopedViewport keepViewport_;
  ovgl::ScopedProgram keepProgram_;
  ovgl::ScopedBlend keepBlend_;
  ovgl::ScopedActiveTexture keepUnit_;
  ScopedUnits keepUnits_{UnitRange{0, kKeptUnits}};
};

// One texture input of a pass program: its sampler and the texture.
struct PassInput {
  const char* sampler;
  GLuint texture;
};

// Binds a pass program's inputs on units 0, 1, 2, ... in the order given.
// The bindings of the units from firstKept up are put back when it goes out
// of scope; inside a ScopedPass the pass keeps the ones below.
class PassInputs {
 public:
  PassInputs(GLuint program, std::initializer_list<PassInput> inputs, int firstKept = ScopedPass::kKeptUnits);

 private:
  ScopedUnits keep_;
};

}  // namespace fx
