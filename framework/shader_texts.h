// The framework's GLSL texts, compiled into the module from framework/shaders/
// (nothing is read from disk at run time).
#pragma once
#include <string>

namespace fx {

// Pieces of the assembled effect shader.
const std::string& SafeMathText();         // guarded built-ins, never renamed
const std::string& CommonLibraryText();    // the whole library, brand kit included
const std::string& MainDeclarationsText();  // fxUV, fxUV0, revealField, inertiaField, fxInertiaPre
const std::string& PreDeclarationsText();   // fxUV, fxUV0, revealField
const std::string& WrapperMainText();
const std::string& PreMainText();

// The framework's own passes: self-contained programs.
const std::string& PassVertexText();
const std::string& MaskFragmentText();
const std::string& BlurFragmentText();
const std::string& BlurOnesFragmentText();  // the blurs in Full Frame
const std::string& FieldSmoothFragmentText();
const std::string& StabiliseFragmentText();
const std::string& CopyFragmentText();
const std::string& MotionFragmentText();
const std::string& RevealFragmentText();
const std::string& PhysicsFragmentText();
const std::string& PhysicsTilesFragmentText();
const std::string& InertiaFragmentText();
const std::string& DebrisSimulationFragmentText();
const std::string& DebrisAtlasFragmentText();
const std::string& DebrisBinFragmentText();
const std::string& DebrisDrawFragmentText();
const std::string& DebrisRestFragmentText();

}  // namespace fx
