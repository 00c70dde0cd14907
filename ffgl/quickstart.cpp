// The quick-start layer: parameters, clock, main program and uniforms.
#include "ffgl/quickstart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gl/state.h"
#include "platform/platform.h"

namespace ffglqs {

// Holds an effect's parameters, clock and programs, and runs a frame from host input to draw call.
// Parameters are added first, because InitGL turns the table into uniform declarations that are
// compiled in front of the fragment text. Each ProcessOpenGL then advances the clock, chooses
// between the general program and a linked variant, binds it, uploads the uniforms and calls
// Render. Host setters only store values, which the next frame picks up. DeInitGL releases the GL
// side but keeps parameters, shader texts and clock, so InitGL can run again.
Plugin::Plugin() : createdNanos_(platform::SteadyNanoseconds()) {}
Plugin::~Plugin() = default;

// The index is the position in the table, so the fourth parameter gets 3. Nothing is removed or
// reordered, which keeps indices held by handles valid.
uint32_t Plugin::AddParam(Param param) {
  params_.push_back(std::move(param));
  return static_cast<uint32_t>(params_.size() - 1);
}
RangeParam Plugin::AddRangeParam(const std::string& name, float minimum, float maximum, float defaultValue) {
  return {this, AddParam(Param::Range(name, minimum, maximum, defaultValue))};
}
OptionParam Plugin::AddOptionParam(const std::string& name, std::vector<std::string> elements, int defaultIndex) {
  return {this, AddParam(Param::Option(name, std::move(elements), defaultIndex))};
}
BoolParam Plugin::AddBoolParam(const std::string& name, bool defaultValue) {
  return {this, AddParam(Param::Bool(name, defaultValue))};
}
TextParam Plugin::AddTextParam(const std::string& name, const std::string& defaultText) {
  return {this, AddParam(Param::Text(name, defaultText))};
}
TextParam Plugin::AddFileParam(const std::string& name, std::vector<std::string> extensions) {
  return {this, AddParam(Param::File(name, std::move(extensions)))};
}

// Looks the parameter up on every read: a stored pointer would dangle once a later AddParam makes
// the vector reallocate.
const Param* ParamHandle::Get() const { return owner_ ? owner_->ParamAt(index_) : nullptr; }
float RangeParam::Value() const {
  const Param* p = Get();
  return p ? p->Float() : 0.f;
}
float OptionParam::Value() const {
  const Param* p = Get();
  return p ? p->Float() : 0.f;
}
bool BoolParam::On() const {
  const Param* p = Get();
  return p && p->Float() != 0.f;
}
std::string TextParam::Value() const {
  const Param* p = Get();
  return p ? p->Text() : std::string();
}
void Plugin::SetParamDisplayName(uint32_t index, const std::string& display) {
  if (Param* p = ParamAt(index)) p->SetDisplayName(display);
}
void Plugin::SetParamGroup(uint32_t index, const std::string& group) {
  if (Param* p = ParamAt(index)) p->SetGroup(group);
}

Param* Plugin::ParamAt(uint32_t index) { return index < params_.size() ? &params_[index] : nullptr; }
const Param* Plugin::ParamAt(uint32_t index) const { return index < params_.size() ? &params_[index] : nullptr; }

// With duplicate names the first one added wins.
const Param* Plugin::FindParam(const std::string& name) const {
  for (const auto& p : params_)
    if (p.Name() == name) return &p;
  return nullptr;
}

float Plugin::GetFloat(const std::string& name, float fallback) const {
  const Param* p = FindParam(name);
  // A text or file parameter of that name counts as missing here, and GetText does the same for
  // numeric ones.
  return p && !p->IsTextual() ? p->Float() : fallback;
}

std::string Plugin::GetText(const std::string& name, const std::string& fallback) const {
  const Param* p = FindParam(name);
  return p && p->IsTextual() ? p->Text() : fallback;
}

const char* Plugin::EffectVertexShader() {
  return "#version 410 core\n"
         "layout(location = 0) in vec4 vPosition;\n"
         "layout(location = 1) in vec2 vUV;\n"
         "uniform vec2 maxUV;\n"
         "out vec2 i_uv;\n"
         "void main()\n"
         "{\n"
         "  gl_Position = vPosition;\n"
         "  i_uv = vUV * maxUV;\n"
         "}\n";
}

// The fragment text is appended to this, so it must not carry its own #version or declare these
// names again. A parameter's name goes in unchanged and therefore has to be a valid GLSL
// identifier, distinct from the names above.
std::string Plugin::StandardDeclarations() const {
  std::string text =
      "#version 410 core\n"
      "out vec4 fragColor;\n"
      "uniform vec2 resolution;\n"
      "uniform float time;\n"
      "uniform float deltaTime;\n"
      "uniform int frame;\n"
      "uniform float bpm;\n"
      "uniform float phase;\n"
      "uniform sampler2D inputTexture;\n"
      "in vec2 i_uv;\n";
  for (const auto& p : params_) {
    switch (p.Kind()) {
      case ParamKind::Range:
      case ParamKind::Option: text += "uniform float " + p.Name() + ";\n"; break;
      case ParamKind::Bool:
      case ParamKind::Event: text += "uniform bool " + p.Name() + ";\n"; break;
      case ParamKind::Text:
      case ParamKind::File: break;  // strings never reach the shader
    }
  }
  return text;
}

void Plugin::SendStandardUniforms(GLuint program) const {
  // glUniform calls write to the bound program, so the one passed in must be current. A uniform
  // the shader does not use has location -1, which GL ignores silently.
  glUniform2f(glGetUniformLocation(program, "resolution"), static_cast<float>(viewport_.width),
              static_cast<float>(viewport_.height));
  glUniform1f(glGetUniformLocation(program, "time"), static_cast<float>(time_));
  glUniform1f(glGetUniformLocation(program, "deltaTime"), static_cast<float>(deltaTime_));
  glUniform1i(glGetUniformLocation(program, "frame"), frame_);
  glUniform1f(glGetUniformLocation(program, "bpm"), bpm_);
  glUniform1f(glGetUniformLocation(program, "phase"), barPhase_);
}

void Plugin::SendParamUniforms(GLuint program) const {
  for (const auto& p : params_) {
    if (p.IsTextual()) continue;
    const GLint location = glGetUniformLocation(program, p.Name().c_str());
    if (location < 0) continue;
    // A GLSL bool has no upload call of its own; it is set as an integer, with any non-zero value
    // sent as 1.
    if (p.Kind() == ParamKind::Bool || p.Kind() == ParamKind::Event)
      glUniform1i(location, p.Float() != 0.f ? 1 : 0);
    else
      glUniform1f(location, p.Float());
  }
}

size_t Plugin::AddMainVariant(std::string text) {
  variantTexts_.push_back(std::move(text));
  return variantTexts_.size() - 1;
}

bool Plugin::ChooseVariant() {
  // Read before the choice is stored, since MainProgram depends on activeVariant_ and the
  // comparison at the end needs the old answer.
  const GLuint before = MainProgram();
  activeVariant_ = ChooseMainVariant();
  const bool chosen = activeVariant_ >= 0 && static_cast<size_t>(activeVariant_) < variantPrograms_.size();
  if (chosen && heldFrames_ <= 0) {
    const auto index = static_cast<size_t>(activeVariant_);
    // Only the completion query, which never waits; a failed link leaves
    // the general program drawing.
    if (!variantLinked_[index] && variantPrograms_[index].Poll() == ovgl::LinkState::Linked)
      variantLinked_[index] = true;
  }
  return MainProgram() != before;
}

void Plugin::ChooseMainVariantAgain() {
  // Whether a new choice or a variant whose link has just ended: the
  // program about to draw gets this frame's uniforms first.
  if (!ChooseVariant()) return;
  // ProcessOpenGL's scoped binding gives the host its own program back.
  glUseProgram(MainProgram());
  SendStandardUniforms(MainProgram());
  SendParamUniforms(MainProgram());
}

// A variant is used only if its index is in range, no hold is active and its link is known good.
// An effect's -1, an index past the end or a failed link all end at the general program.
GLuint Plugin::MainProgram() const {
  const bool chosen = activeVariant_ >= 0 && static_cast<size_t>(activeVariant_) < variantPrograms_.size();
  if (chosen && heldFrames_ <= 0 && variantLinked_[static_cast<size_t>(activeVariant_)])
    return variantPrograms_[static_cast<size_t>(activeVariant_)].Id();
  return mainProgram_.Id();
}

GLuint Plugin::MainVariantProgram(size_t index) const {
  if (index >= variantPrograms_.size()) return 0;
  // Waiting on a failed link empties the handle, so the id returned below is then 0.
  if (!variantLinked_[index] && variantPrograms_[index].Wait() == ovgl::LinkState::Linked)
    variantLinked_[index] = true;
  return variantPrograms_[index].Id();
}

FFResult Plugin::InitGL(const ffgl::Viewport& viewport) {
  // A repeated InitGL first releases the earlier objects, including the effect's own through
  // Clean.
  if (glReady_) DeInitGL();
  viewport_ = viewport;
  if (!ovgl::Load()) return FF_FAIL;
  // Only the general program is essential: if it fails, so does InitGL, whereas a failed variant
  // merely stays unlinked.
  if (!mainProgram_.Compile(EffectVertexShader(), StandardDeclarations() + fragmentText_)) return FF_FAIL;
  // Variants cost compile time here or on the driver's threads, never at a
  // parameter change. In the background the general program draws every
  // frame whose variant has not finished linking.
  variantPrograms_.clear();
  variantPrograms_.resize(variantTexts_.size());
  variantLinked_.assign(variantTexts_.size(), false);
  background_ = backgroundAllowed_ && !variantTexts_.empty() && ovgl::StartBackgroundLinking();
  for (size_t i = 0; i < variantTexts_.size(); ++i) {
    const std::string text = StandardDeclarations() + variantTexts_[i];
    // Nothing is marked linked on the background path, even if StartCompile fails: the handle is
    // then empty, and Poll answers Failed.
    if (background_)
      variantPrograms_[i].StartCompile(EffectVertexShader(), text);
    else
      variantLinked_[i] = variantPrograms_[i].Compile(EffectVertexShader(), text);
  }
  // Undone by hand because glReady_ is still false, and DeInitGL would return without releasing
  // anything.
  if (!quad_.Create()) {
    variantPrograms_.clear();
    variantLinked_.clear();
    mainProgram_.Reset();
    return FF_FAIL;
  }
  // Set before Init so that a failing Init can be rolled back by DeInitGL. Clean therefore also
  // runs after a failed Init and must cope with objects that were never made.
  glReady_ = true;
  glContext_ = platform::CurrentGLContext();
  targetQuery_ = FindTextureTargetQuery();
  if (Init() != FF_SUCCESS) {
    DeInitGL();
    return FF_FAIL;
  }
  return FF_SUCCESS;
}

FFResult Plugin::DeInitGL() {
  if (!glReady_) return FF_SUCCESS;
  // The effect cleans up first, while the quad and the programs still exist.
  Clean();
  quad_.Reset();
  variantPrograms_.clear();
  variantLinked_.clear();
  activeVariant_ = -1;
  background_ = false;
  heldFrames_ = 0;
  mainProgram_.Reset();
  glReady_ = false;
  glContext_ = nullptr;
  targetQuery_ = nullptr;
  return FF_SUCCESS;
}

FFResult Plugin::Resize(const ffgl::Viewport& viewport) {
  viewport_ = viewport;
  return FF_SUCCESS;
}

void Plugin::SetHostTime(double seconds) {
  if (!std::isfinite(seconds)) return;  // the clock keeps its last good time
  hostTime_ = seconds;
  // Never cleared again: after one finite host time the clock stays on the host's time.
  hostTimeSent_ = true;
}

void Plugin::SetBeatInfo(float bpm, float barPhase) {
  if (std::isfinite(bpm)) bpm_ = bpm;
  // A phase of 1.2 is stored as 1, and a non-finite tempo or phase leaves the last good value.
  if (std::isfinite(barPhase)) barPhase_ = std::clamp(barPhase, 0.f, 1.f);
}

void Plugin::SetHostInfo(const char* name, const char* version) {
  // Null is stored as an empty string; constructing a std::string from a null pointer would be
  // undefined behaviour.
  hostName_ = name ? name : "";
  hostVersion_ = version ? version : "";
}

void Plugin::AdvanceClock() {
  const bool demoClock = platform::EnvFlag("FX_DEMO_CLOCK");
  if (demoClock && hostTimeSent_) {
    // Follows the host's own clock, wrapped like ours.
    const double now = WrapShaderSeconds(hostTime_);
    // A step from 10.0 to 10.5 is reported as 0.25, and a jump backwards or a wrap as 0; time_
    // itself still follows the host exactly.
    deltaTime_ = frame_ == 0 ? 0.0 : std::clamp(now - time_, 0.0, 0.25);
    time_ = now;
    clock_.Rebase();
    return;
  }
  const bool fromHost = hostTimeSent_;
  // The two sources count from unrelated starting points, so the clock is rebased when the source
  // changes.
  if (fromHost != clockFromHost_) clock_.Rebase();
  clockFromHost_ = fromHost;
  clock_.AdvanceTo(fromHost ? hostTime_
                            : static_cast<double>(platform::SteadyNanoseconds() - createdNanos_) * 1e-9);
  time_ = clock_.Seconds();
  deltaTime_ = clock_.Step();
}

bool Plugin::InItsContext() const { return glReady_ && platform::CurrentGLContext() == glContext_; }

FFResult Plugin::ProcessOpenGL(const ffgl::ProcessOpenGLRecord* record) {
  // The order matters: record is tested before it is dereferenced, and the context before the
  // input check makes GL calls. A refused frame advances neither the clock nor the frame counter.
  if (!glReady_ || !record || !InItsContext() || !FirstInputIsUsable(*record, targetQuery_)) return FF_FAIL;
  AdvanceClock();
  // Comes before the bind and the uploads, so that all three refer to the same program.
  ChooseVariant();
  ovgl::ScopedProgram use(MainProgram());
  SendStandardUniforms(MainProgram());
  SendParamUniforms(MainProgram());
  const FFResult result = Render(record);
  // Lowered after Render so that ChooseMainVariantAgain sees the same hold as the start of the
  // frame; HoldVariants(3) thus covers exactly three rendered frames.
  if (heldFrames_ > 0) --heldFrames_;
  frame_ = frame_ < INT32_MAX ? frame_ + 1 : 0;  // a year and more of frames wraps, never overflows
  return result;
}

// A picture 1920 wide in a texture 2048 wide gives u = 0.9375. An allocated size of 0 gives 1
// instead of dividing by zero, and a picture larger than its texture is capped at 1.
void InputMaxUV(const ffgl::TextureInfo& texture, float* u, float* v) {
  *u = texture.HardwareWidth > 0 ? std::min(1.f, static_cast<float>(texture.Width) / texture.HardwareWidth) : 1.f;
  *v = texture.HardwareHeight > 0 ? std::min(1.f, static_cast<float>(texture.Height) / texture.HardwareHeight) : 1.f;
}

FFResult Effect::Render(const ffgl::ProcessOpenGLRecord* record) {
  // Stricter than the check in ProcessOpenGL, which lets a frame without input through for effects
  // that override Render.
  if (record->numInputTextures < 1 || !record->inputTextures || !record->inputTextures[0]) return FF_FAIL;
  const ffgl::TextureInfo& input = *record->inputTextures[0];
  float u = 1.f, v = 1.f;
  InputMaxUV(input, &u, &v);
  const GLenum inputUnit = static_cast<GLenum>(GL_TEXTURE0 + kInputUnit);
  // Destruction runs in reverse, so the unit's texture binding is put back before the active unit
  // is.
  ovgl::ScopedActiveTexture keepUnit;
  ovgl::ScopedUnitTextureBinding keepInput(inputUnit);
  glActiveTexture(inputUnit);
  glBindTexture(GL_TEXTURE_2D, input.Handle);
  glUniform1i(glGetUniformLocation(MainProgram(), "inputTexture"), kInputUnit);
  // Sent here because maxUV depends on the input texture and is not among the standard uniforms;
  // the vertex shader multiplies the quad's coordinates by it.
  glUniform2f(glGetUniformLocation(MainProgram(), "maxUV"), u, v);
  Quad().Draw();
  return FF_SUCCESS;
}

}  // namespace ffglqs
