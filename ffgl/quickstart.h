// The quick-start layer every effect of ours stands on: a parameter table,
// host time, tempo and viewport, the main fragment program compiled with the
// standard declarations and one uniform per parameter, the per-frame uniform
// upload and the GL-init / render / GL-release hooks. The plugMain dispatch
// (dispatch.cpp) drives it exactly as a host drives a plug-in.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "ffgl/input_texture.h"
#include "ffgl/param_handle.h"
#include "ffgl/parameter.h"
#include "ffgl/program_cache.h"
#include "ffgl/shader_clock.h"
#include "gl/gl.h"
#include "gl/objects.h"

namespace ffglqs {

// FFGL result codes as the hooks return them.
using FFResult = uint32_t;
constexpr FFResult FF_SUCCESS = ffgl::kSuccess;
constexpr FFResult FF_FAIL = ffgl::kFail;

// The texture unit of the main program's inputTexture.
constexpr int kInputUnit = 0;

class Plugin {
 public:
  Plugin();
  virtual ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // ---- parameter table (construction time) ----
  // AddParam returns the new parameter's index, the others a handle that
  // reads its value (param_handle.h).
  uint32_t AddParam(Param param);
  RangeParam AddRangeParam(const std::string& name, float minimum, float maximum, float defaultValue);
  OptionParam AddOptionParam(const std::string& name, std::vector<std::string> elements, int defaultIndex);
  BoolParam AddBoolParam(const std::string& name, bool defaultValue);
  TextParam AddTextParam(const std::string& name, const std::string& defaultText);
  TextParam AddFileParam(const std::string& name, std::vector<std::string> extensions);
  void SetParamDisplayName(uint32_t index, const std::string& display);
  void SetParamGroup(uint32_t index, const std::string& group);

  uint32_t ParamCount() const { return static_cast<uint32_t>(params_.size()); }
  Param* ParamAt(uint32_t index);
  const Param* ParamAt(uint32_t index) const;
  const Param* FindParam(const std::string& name) const;
  // Reads by name; a missing parameter reads as fallback. Only for
  // parameters that may or may not exist (the brand layer's look-ups): an
  // effect reads its own through the handles its Add…Param calls returned.
  float GetFloat(const std::string& name, float fallback) const;
  std::string GetText(const std::string& name, const std::string& fallback = std::string()) const;

  // ---- host protocol (called by the dispatch) ----
  FFResult InitGL(const ffgl::Viewport& viewport);
  FFResult DeInitGL();
  FFResult ProcessOpenGL(const ffgl::ProcessOpenGLRecord* record);
  FFResult Resize(const ffgl::Viewport& viewport);
  void SetHostTime(double seconds);
  void SetBeatInfo(float bpm, float barPhase);
  void SetHostInfo(const char* name, const char* version);
  bool GLInitialised() const { return glReady_; }
  // The instance's framebuffers, vertex arrays and programs live in the
  // context it was initialised in; in any other they are not its own, and
  // the same numbers there may name the host's objects.
  bool InItsContext() const;
  void* GLContext() const { return glContext_; }
  void EnableTopLeftOrientation(bool on) { topLeft_ = on; }
  // Display text handed to the host: it lives in the instance until the next
  // such call, as hosts copy it at once. Not thread_local: in the mingw-w64
  // DLL a thread_local string is destroyed on an already freed TLS block.
  const char* KeepDisplayText(std::string text) {
    displayText_ = std::move(text);
    return displayText_.c_str();
  }

  // ---- what effects read ----
  double HostTime() const { return hostTime_; }  // -1 before the host sent one
  float Bpm() const { return bpm_; }
  float BarPhase() const { return barPhase_; }
  const ffgl::Viewport& CurrentViewport() const { return viewport_; }
  // The program of this frame: a specialised variant when the effect chose
  // one for the frame and it is linked, else the general program (which
  // draws the same pictures).
  GLuint MainProgram() const;
  // Before InitGL: link the variants on the driver's threads where the
  // context can (on by default), else each one at InitGL before it returns.
  void LinkVariantsInBackground(bool on) { backgroundAllowed_ = on; }
  // Whether the last InitGL left the variants linking in the background.
  bool LinksInBackground() const { return background_; }
  // Test hook: the next `frames` frames treat every variant as still
  // linking, as a slow driver would.
  void HoldVariants(int frames) { heldFrames_ = frames; }
  size_t MainVariantCount() const { return variantTexts_.size(); }
  const std::string& MainVariantText(size_t index) const { return variantTexts_.at(index); }
  // Bench and test access: the general program and the compiled variants
  // (0 before GL initialisation or where one failed), whatever is chosen;
  // a variant still linking is waited for.
  GLuint GeneralProgram() const { return mainProgram_.Id(); }
  GLuint MainVariantProgram(size_t index) const;
  const ovgl::FullscreenQuad& Quad() const { return quad_; }
  const std::string& FragmentShaderText() const { return fragmentText_; }

  // The texts the main program is compiled from, for effects that compile
  // further programs the same way.
  static const char* EffectVertexShader();
  std::string StandardDeclarations() const;  // #version, SDK uniforms, one per parameter
  // Uploads time, deltaTime, frame, resolution, bpm, phase and every
  // parameter uniform to a bound program.
  void SendStandardUniforms(GLuint program) const;
  void SendParamUniforms(GLuint program) const;

 protected:
  // Stores the effect's fragment text; compiled at GL initialisation.
  void SetFragmentShader(std::string text) { fragmentText_ = std::move(text); }
  // A variant of the main program with the same output for the frames it is
  // chosen for, compiled at GL initialisation after the general one (linked
  // in the background where the driver can); returns its index. A variant
  // that fails to compile is never drawn with.
  size_t AddMainVariant(std::string text);
  // Asks ChooseMainVariant again after Render has changed what it depends
  // on, before the main pass draws; a newly chosen program is bound and
  // given this frame's standard and parameter uniforms.
  void ChooseMainVariantAgain();

  // ---- hooks ----
  // After the main program and quad exist. FF_FAIL fails the host's GL init.
  virtual FFResult Init() { return FF_SUCCESS; }
  // Per frame, before any uniform is sent: the variant to draw with, or -1
  // for the general program.
  virtual int ChooseMainVariant() const { return -1; }
  // Per frame, with the main program bound and its uniforms set.
  virtual FFResult Render(const ffgl::ProcessOpenGLRecord* record) = 0;
  // GL release: free every GL object the effect made.
  virtual void Clean() {}

 private:
  void AdvanceClock();
  // Picks the effect's variant for this frame; true when the program to
  // draw with changed.
  bool ChooseVariant();

  std::string displayText_;

  std::vector<Param> params_;
  std::string fragmentText_;
  SharedProgram mainProgram_;
  std::vector<std::string> variantTexts_;
  // Mutable: the bench and test access waits for a background link.
  mutable std::vector<SharedProgram> variantPrograms_;
  mutable std::vector<bool> variantLinked_;  // Poll or Wait said Linked
  int activeVariant_ = -1;
  bool backgroundAllowed_ = true, background_ = false;
  int heldFrames_ = 0;
  ovgl::FullscreenQuad quad_;
  bool glReady_ = false;
  void* glContext_ = nullptr;  // the GL context InitGL ran in
  TextureTargetQuery targetQuery_ = nullptr;  // that context's
  bool topLeft_ = false;
  ffgl::Viewport viewport_{0, 0, 0, 0};
  double hostTime_ = -1.0;
  bool hostTimeSent_ = false;
  ShaderClock clock_;
  bool clockFromHost_ = false;
  double time_ = 0.0, deltaTime_ = 0.0;
  int64_t createdNanos_ = 0;
  int frame_ = 0;
  float bpm_ = 120.f, barPhase_ = 0.f;
  std::string hostName_, hostVersion_;
};

// An effect: one input frame; by default it draws the main program over the
// whole viewport with the input on unit 0.
class Effect : public Plugin {
 protected:
  FFResult Render(const ffgl::ProcessOpenGLRecord* record) override;
};

// maxUV of an input texture: the part of the allocated texture the picture fills.
void InputMaxUV(const ffgl::TextureInfo& texture, float* u, float* v);

}  // namespace ffglqs
