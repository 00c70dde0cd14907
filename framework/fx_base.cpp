// FXBase set-up (parameters, flags, shader texts) and the GL lifecycle.
#include "framework/fx_base.h"

#include <algorithm>

#include "framework/shader_assembly.h"

namespace fx {

FXBase::~FXBase() = default;

// Call it before SetupEffect, which assembles the pre-pass text only if the flag is set; Init
// compiles that text whenever it is. A width of 0 or less leaves preFixed_ alone, and a height
// below 1 becomes 1.
void FXBase::EnablePre(int fixedWidth, int fixedHeight) {
  preFlag_ = true;
  if (fixedWidth > 0) preFixed_ = {fixedWidth, std::max(1, fixedHeight)};
}

void FXBase::SetupEffect(const std::string& fragmentSource, bool studio3D, int autoMaterial, int scopePreset) {
  // An effect that has added its own Motion_Sens gets none of these four parameters, no motion
  // reveal, and no motion_ compile in Init. Its own parameters must therefore be added before this
  // call.
  motionFlag_ = FindParam("Motion_Sens") == nullptr;
  if (motionFlag_) {
    params_.motionMode = AddOptionParam("Motion_Mode", {"No Motion", "Motion"}, 0);
    params_.motion = AddRangeParam("Motion", 0.f, 1.f, 1.f);
    params_.motionSens = AddRangeParam("Motion_Sens", 0.f, 1.f, 0.6f);
    params_.motionDecay = AddRangeParam("Motion_Decay", 0.f, 0.99f, 0.92f);
  }
  genericInertia_ = WantsGenericInertia(fragmentSource);
  effectReads_ = FieldsReadBy(fragmentSource);
  studio3D_ = studio3D;
  autoMaterial_ = std::clamp(autoMaterial, 0, 9);
  if (studio3D) params_.studio3D = AddRangeParam("Studio_3D", 0.f, 1.f, 0.f);
  params_.debris = AddRangeParam("Debris", 0.f, 1.f, 0.35f);
  params_.collide = AddRangeParam("Collide", 0.f, 1.f, 1.f);
  params_.ground = AddRangeParam("Ground", 0.f, 1.f, 1.f);
  params_.material = AddOptionParam("Material",
                                    {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
                                     "Light", "Sparks", "Sand Dust", "Digital"},
                                    0);
  params_.edgeSmooth = AddRangeParam("Edge_Smooth", 0.f, 1.f, 0.8f);
  params_.inertia = AddRangeParam("Inertia", 0.f, 2.f, 1.f);
  // Preset 1 starts as Person with Luma Key, 2 as Full Frame with Alpha, and any other value as
  // Person with Alpha.
  params_.scope = AddOptionParam("Scope", {"Full Frame", "Person"}, scopePreset == 2 ? 0 : 1);
  params_.maskSource = AddOptionParam("Mask_Source", {"Alpha (OstrelAlpha)", "Luma Key"}, scopePreset == 1 ? 1 : 0);
  params_.lumaKey = AddRangeParam("Luma_Key", 0.f, 1.f, 0.12f);
  params_.renderScale = AddOptionParam("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0);

  // Hosts show every name with spaces for the underscores.
  for (uint32_t i = 0; i < ParamCount(); ++i) {
    // Only the display name changes: lookups such as the one for Motion_Sens above still need the
    // underscores. The loop also covers parameters the effect added earlier.
    std::string display = ParamAt(i)->Name();
    std::replace(display.begin(), display.end(), '_', ' ');
    SetParamDisplayName(i, display);
  }

  AssemblyFlags flags;
  flags.genericInertia = genericInertia_;
  flags.make3D = studio3D;
  flags.motionReveal = motionFlag_;
  flags.brand = brandFlag_;
  SetFragmentShader(AssembleMainText(fragmentSource, flags));
  // Kept because AddSpecialisedMain assembles its variants from it.
  effectSource_ = fragmentSource;
  if (preFlag_) preText_ = AssemblePreText(fragmentSource);
}

// Needs SetupEffect first, for the source and the flags. The defines go in front so that the
// source's preprocessor conditions see them. Studio 3D and the logo can be left out of a variant
// here, but not added where the effect lacks them.
int FXBase::AddSpecialisedMain(const std::string& defines, bool screenLogo, bool studio3D) {
  AssemblyFlags flags;
  flags.genericInertia = genericInertia_;
  flags.make3D = studio3D_ && studio3D;
  flags.brand = brandFlag_ && screenLogo;
  return static_cast<int>(AddMainVariant(AssembleMainText(defines + effectSource_, flags)));
}

// The wrapper's own conditions for Studio 3D and motion reveal: where
// motion reveal would draw, only the general program has it; where Studio 3D
// would, only the general one and the effect's variants made with it.
int FXBase::ChooseMainVariant() const {
  // -1 stands for the general program. The mode alone is not enough: with Motion at 0 nothing
  // would be revealed, so the effect's own choice below still applies.
  if (motionFlag_ && params_.motionMode.Value() > 0.5f && params_.motion.Value() > 0.001f) return -1;
  return EffectMainVariant(studio3D_ && params_.studio3D.Value() > 0.001f);
}

// Relies on the flags and texts SetupEffect left behind, and stops at the first program that
// fails. Motion and pre-pass programs are compiled only for effects that use them.
ffglqs::FFResult FXBase::Init() {
  if (!maskField_.Compile()) return ffglqs::FF_FAIL;
  if (motionFlag_ && !motion_.Compile()) return ffglqs::FF_FAIL;
  if (!physics_.Compile(genericInertia_)) return ffglqs::FF_FAIL;
  if (preFlag_ && !preProgram_.Compile(EffectVertexShader(), StandardDeclarations() + preText_))
    return ffglqs::FF_FAIL;
  return ffglqs::FF_SUCCESS;
}

void FXBase::ReleaseFieldTargets() {
  maskField_.ReleaseTargets();
  motion_.ReleaseTargets();
  physics_.ReleaseTargets();
}

void FXBase::ReleaseGL() {
  maskField_.Release();
  motion_.Release();
  physics_.Release();
  ReleaseFieldTargets();
  preTarget_.Reset();
  preSize_ = Size{};
  scaledMain_.Drop();
  // Unlike the timing fields below, the debris frame counter and particle clock survive this.
  debris_.Release();
  preProgram_.Reset();
  copyProgram_.Reset();
  copyFailed_ = false;
  // The timing goes back with the GL objects, so the first step after a new Init is not measured
  // from a host time before the release. Parameters and assembled texts stay, so Init can run
  // again without SetupEffect.
  timeStep_ = 1.0 / 60.0;
  previousHostTime_ = -1.0;
  barCounter_ = 0.f;
  previousPhase_ = 0.f;
  perfLog_.ReleaseGL();
  figures_ = FrameFigures{};
}

}  // namespace fx
