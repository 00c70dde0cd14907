// Turns an effect's fragment source into the framework's shader texts: the
// header defines, the safe-math block, the common library, the rewritten
// effect, the wrapper main, and the safe-math renaming of every call.
// Pure text work, no GL.
#pragma once
#include <string>

namespace fx {

struct AssemblyFlags {
  bool genericInertia = false;  // FX_GENERIC_INERTIA
  bool make3D = false;          // FX_MAKE_3D
  bool motionReveal = false;    // FX_MOTION_REVEAL
  bool brand = false;           // FX_BRAND
};

// Replaces the first occurrence of from (if any).
std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to);
// Replaces every occurrence, left to right, continuing after each replacement.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// Renames calls of smoothstep, normalize, sqrt, pow, atan, log2 and log to the
// guarded fx versions. A name is a call when it starts the text or follows a
// character that is not a letter, digit, '.' or '_', and only blanks or tabs
// stand between it and '('. inversesqrt, mypow, pow2 and .pow stay.
std::string RenameSafeMathCalls(const std::string& text);

// True when the source mentions neither "bodyVel" nor "inertia" (anywhere,
// comments included): the wrapper then sways the whole effect by the spring.
bool WantsGenericInertia(const std::string& effectSource);

std::string FrameworkHeader(const AssemblyFlags& flags);
// The main text handed to the quick-start layer as the fragment shader.
std::string AssembleMainText(const std::string& effectSource, const AssemblyFlags& flags);
// The pre pass text: the effect's fxPre(uv) evaluated per texel.
std::string AssemblePreText(const std::string& effectSource);

}  // namespace fx
