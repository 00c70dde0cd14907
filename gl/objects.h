// RAII owners for the GL objects we make. Each one deletes its name in its
// destructor or Reset(), so it must die with the context it was made in
// current (our release paths run on the host's render thread), or inside a
// ScopedNamesLeftInContext.
#pragma once
#include <string>
#include <utility>

#include "gl/gl.h"

namespace ovgl {

// While one lives on this thread, the owners here (and the module's other
// deletes of GL objects) forget their names instead of deleting them, and
// ReleasingContext() answers `context`: for releasing objects of a context
// that is not current, where the same numbers may name another program's
// objects. The names stay in their own context, and the driver frees them
// with it.
class ScopedNamesLeftInContext {
 public:
  explicit ScopedNamesLeftInContext(void* context);
  ~ScopedNamesLeftInContext();
  ScopedNamesLeftInContext(const ScopedNamesLeftInContext&) = delete;
  ScopedNamesLeftInContext& operator=(const ScopedNamesLeftInContext&) = delete;

 private:
  void* previous_;
};
// True inside such a scope: no glDelete* may be called.
bool NamesLeftInContext();
// The context of the objects being released: the scope's, else the current one.
void* ReleasingContext();

// A GL name with a deleter; move-only.
template <void (*Deleter)(GLuint)>
class Name {
 public:
  Name() = default;
  explicit Name(GLuint name) : name_(name) {}
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  Name(Name&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      Reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  ~Name() { Reset(); }
  void Reset(GLuint name = 0) {
    if (name_) Deleter(name_);
    name_ = name;
  }
  GLuint Release() { return std::exchange(name_, 0); }
  GLuint Get() const { return name_; }
  explicit operator bool() const { return name_ != 0; }

 private:
  GLuint name_ = 0;
};

void DeleteTextureName(GLuint n);
void DeleteBufferName(GLuint n);
void DeleteFramebufferName(GLuint n);
void DeleteVertexArrayName(GLuint n);
void DeleteProgramName(GLuint n);
void DeleteShaderName(GLuint n);
void DeleteQueryName(GLuint n);
void DeleteRenderbufferName(GLuint n);
void DeleteSamplerName(GLuint n);
void DeletePipelineName(GLuint n);
void DeleteTransformFeedbackName(GLuint n);

using Texture = Name<DeleteTextureName>;
using Buffer = Name<DeleteBufferName>;
using FramebufferName = Name<DeleteFramebufferName>;
using VertexArray = Name<DeleteVertexArrayName>;
using ProgramName = Name<DeleteProgramName>;
using ShaderName = Name<DeleteShaderName>;
using Query = Name<DeleteQueryName>;
using Renderbuffer = Name<DeleteRenderbufferName>;
using Sampler = Name<DeleteSamplerName>;
using ProgramPipeline = Name<DeletePipelineName>;
using TransformFeedback = Name<DeleteTransformFeedbackName>;

Texture MakeTexture();
FramebufferName MakeFramebuffer();
Buffer MakeBuffer();
VertexArray MakeVertexArray();
Query MakeQuery();
Renderbuffer MakeRenderbuffer();
Sampler MakeSampler();
ProgramPipeline MakeProgramPipeline();
TransformFeedback MakeTransformFeedback();

// Compiles one stage. On failure returns an empty name and fills log with
// the driver's message.
ShaderName CompileShader(GLenum stage, const std::string& source, std::string* log);

// Links a vertex + fragment program with vPosition at 0 and vUV at 1. On
// failure returns an empty name; *failedStage names the stage that failed
// ("Vertex", "Fragment" or "" for a link error) and log holds the driver text.
ProgramName LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        std::string* log, std::string* failedStage);

// Attaches both stages with vPosition at 0 and vUV at 1, issues the link
// and detaches them again (the link works from what was attached when it
// was issued); the link's status is not asked for.
void LinkAttached(GLuint program, GLuint vertexShader, GLuint fragmentShader);

// Colour format of a render target.
enum class TargetFormat { RGBA8, RGBA16F, RGBA32F };

// A framebuffer with one colour texture: linear filtering, clamp to edge.
class RenderTarget {
 public:
  // Creates (or re-creates) the target at the size; false if GL refuses.
  // Leaves the framebuffer and texture bindings as they were.
  bool Create(int width, int height, TargetFormat format);
  void Reset();
  bool Valid() const { return static_cast<bool>(fbo_); }
  GLuint Fbo() const { return fbo_.Get(); }
  GLuint ColorTexture() const { return texture_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TargetFormat Format() const { return format_; }

 private:
  FramebufferName fbo_;
  Texture texture_;
  int width_ = 0;
  int height_ = 0;
  TargetFormat format_ = TargetFormat::RGBA8;
};

// The full-screen quad: a triangle strip over clip space -1..1 with
// attribute vPosition (location 0, vec4) and vUV (location 1, vec2, 0..1).
class FullscreenQuad {
 public:
  bool Create();
  void Reset();
  bool Valid() const { return static_cast<bool>(vao_); }
  // Draws with the current program; restores the vertex array binding.
  void Draw() const;

 private:
  VertexArray vao_;
  Buffer vbo_;
};

}  // namespace ovgl
