// Creation and deletion of the RAII GL objects.
#include "gl/objects.h"

#include <vector>

#include "gl/state.h"
#include "platform/platform.h"

namespace ovgl {

namespace {
// The context whose names this thread is leaving behind, or null outside such a scope. Being per
// thread, a scope here does not stop deletes on another thread.
thread_local void* leftInContext = nullptr;
}  // namespace

// Keeps the outer value, so scopes nest and the destructor puts the enclosing context back. The
// context must not be null: null reads as no scope, and the deleters would call GL.
ScopedNamesLeftInContext::ScopedNamesLeftInContext(void* context) : previous_(leftInContext) {
  leftInContext = context;
}
ScopedNamesLeftInContext::~ScopedNamesLeftInContext() { leftInContext = previous_; }
bool NamesLeftInContext() { return leftInContext != nullptr; }
void* ReleasingContext() { return leftInContext ? leftInContext : platform::CurrentGLContext(); }

// Name::Reset() calls these deleters with a non-zero name. Inside a scope the call returns without
// touching GL, while the owner still drops its number.
void DeleteTextureName(GLuint n) { if (!NamesLeftInContext()) glDeleteTextures(1, &n); }
void DeleteBufferName(GLuint n) { if (!NamesLeftInContext()) glDeleteBuffers(1, &n); }
void DeleteFramebufferName(GLuint n) { if (!NamesLeftInContext()) glDeleteFramebuffers(1, &n); }
void DeleteVertexArrayName(GLuint n) { if (!NamesLeftInContext()) glDeleteVertexArrays(1, &n); }
void DeleteProgramName(GLuint n) { if (!NamesLeftInContext()) glDeleteProgram(n); }
void DeleteShaderName(GLuint n) { if (!NamesLeftInContext()) glDeleteShader(n); }
void DeleteQueryName(GLuint n) { if (!NamesLeftInContext()) glDeleteQueries(1, &n); }
void DeleteRenderbufferName(GLuint n) { if (!NamesLeftInContext()) glDeleteRenderbuffers(1, &n); }
void DeleteSamplerName(GLuint n) { if (!NamesLeftInContext()) glDeleteSamplers(1, &n); }
void DeletePipelineName(GLuint n) { if (!NamesLeftInContext()) glDeleteProgramPipelines(1, &n); }
void DeleteTransformFeedbackName(GLuint n) { if (!NamesLeftInContext()) glDeleteTransformFeedbacks(1, &n); }

namespace {
// One new name from a glGen* entry point, owned by its RAII type.
template <class Owned, class Generate>
Owned MakeName(Generate generate) {
  // Starts at 0 so that a generate call which writes nothing yields an empty owner, which callers
  // test for.
  GLuint n = 0;
  generate(1, &n);
  return Owned(n);
}
}  // namespace

// glGen* only reserves a name; the object itself comes into being at its first bind, so bind a new
// name before working on it.
Texture MakeTexture() { return MakeName<Texture>(glGenTextures); }
FramebufferName MakeFramebuffer() { return MakeName<FramebufferName>(glGenFramebuffers); }
Buffer MakeBuffer() { return MakeName<Buffer>(glGenBuffers); }
VertexArray MakeVertexArray() { return MakeName<VertexArray>(glGenVertexArrays); }
Query MakeQuery() { return MakeName<Query>(glGenQueries); }
Renderbuffer MakeRenderbuffer() { return MakeName<Renderbuffer>(glGenRenderbuffers); }
Sampler MakeSampler() { return MakeName<Sampler>(glGenSamplers); }
ProgramPipeline MakeProgramPipeline() { return MakeName<ProgramPipeline>(glGenProgramPipelines); }
TransformFeedback MakeTransformFeedback() { return MakeName<TransformFeedback>(glGenTransformFeedbacks); }

// Asks for the compile status at once, so it waits for the compiler. The log may be null, and it
// is left untouched on success.
ShaderName CompileShader(GLenum stage, const std::string& source, std::string* log) {
  ShaderName shader(glCreateShader(stage));
  if (!shader) {
    if (log) *log = "glCreateShader failed";
    return ShaderName();
  }
  const GLchar* text = source.c_str();
  // The null length array makes GL read up to the terminating zero, so a zero character inside the
  // source would end it early.
  glShaderSource(shader.Get(), 1, &text, nullptr);
  glCompileShader(shader.Get());
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.Get(), GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  if (log) {
    GLint length = 0;
    glGetShaderiv(shader.Get(), GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator and is 0 without a log. The zero-filled buffer has
    // at least one element, so converting it to a string then gives an empty one.
    std::vector<GLchar> message(static_cast<size_t>(length > 0 ? length : 1), 0);
    glGetShaderInfoLog(shader.Get(), static_cast<GLsizei>(message.size()), nullptr, message.data());
    *log = message.data();
  }
  return ShaderName();
}

void LinkAttached(GLuint program, GLuint vertexShader, GLuint fragmentShader) {
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  // Attribute locations take effect at the next link, so they must be bound before glLinkProgram
  // to match the 0 and 1 that FullscreenQuad uses.
  glBindAttribLocation(program, 0, "vPosition");
  glBindAttribLocation(program, 1, "vUV");
  glLinkProgram(program);
  // A shader that is still attached is only marked for deletion. Detaching lets it go as soon as
  // its owner deletes it.
  glDetachShader(program, vertexShader);
  glDetachShader(program, fragmentShader);
}

// Compiles the vertex stage first and stops at the first failure, so with both sources broken only
// "Vertex" is reported. Both output pointers may be null, and neither is written on success.
ProgramName LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        std::string* log, std::string* failedStage) {
  ShaderName vs = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
  if (!vs) {
    if (failedStage) *failedStage = "Vertex";
    return ProgramName();
  }
  ShaderName fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!fs) {
    if (failedStage) *failedStage = "Fragment";
    return ProgramName();
  }
  ProgramName program(glCreateProgram());
  if (!program) {
    if (failedStage) *failedStage = "";
    if (log) *log = "glCreateProgram failed";
    return ProgramName();
  }
  LinkAttached(program.Get(), vs.Get(), fs.Get());
  // Stays GL_FALSE if the query writes nothing, which then counts as a failed link.
  GLint ok = GL_FALSE;
  glGetProgramiv(program.Get(), GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  if (failedStage) *failedStage = "";
  if (log) {
    GLint length = 0;
    glGetProgramiv(program.Get(), GL_INFO_LOG_LENGTH, &length);
    std::vector<GLchar> text(static_cast<size_t>(length > 0 ? length : 1), 0);
    glGetProgramInfoLog(program.Get(), static_cast<GLsizei>(text.size()), nullptr, text.data());
    *log = text.data();
  }
  return ProgramName();
}

// Drops the old target before checking anything, so a failed call leaves it empty, not at its
// former size.
bool RenderTarget::Create(int width, int height, TargetFormat format) {
  Reset();
  if (width <= 0 || height <= 0) return false;
  // If the query writes nothing, the limit stays 0 and every size is refused.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > maxSize || height > maxSize) return false;

  // Internal format and type change together; the RGBA8 pair serves whatever the branches below do
  // not pick.
  GLenum internal = GL_RGBA8, type = GL_UNSIGNED_BYTE;
  if (format == TargetFormat::RGBA16F) {
    internal = GL_RGBA16F;
    type = GL_HALF_FLOAT;
  } else if (format == TargetFormat::RGBA32F) {
    internal = GL_RGBA32F;
    type = GL_FLOAT;
  }
  // The guards are declared before the new objects, so they are destroyed after them: on an early
  // return the new names are deleted first, then the caller's bindings come back.
  ScopedTextureBinding keepTexture(GL_TEXTURE_2D);
  ScopedFramebufferBinding keepFbo;
  ScopedPixelStore noUnpackBuffer;  // else the null pointer is an offset into the host's buffer
  Texture texture = MakeTexture();
  FramebufferName fbo = MakeFramebuffer();
  if (!texture || !fbo) return false;
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, GL_RGBA, type, nullptr);
  // GL's default minifying filter wants mipmaps. With only level 0 given, the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.Get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Get(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Unbind before the names die so the restored binding is not stale.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  // Members are filled only once the framebuffer is complete, so Valid() never answers true for a
  // half-built target.
  fbo_ = std::move(fbo);
  texture_ = std::move(texture);
  width_ = width;
  height_ = height;
  format_ = format;
  return true;
}

// The framebuffer goes before the texture attached to it. format_ keeps its last value, so it
// means something only while Valid() is true.
void RenderTarget::Reset() {
  fbo_.Reset();
  texture_.Reset();
  width_ = height_ = 0;
}

bool FullscreenQuad::Create() {
  Reset();
  // x, y, z, w, u, v for a triangle strip covering clip space.
  static const GLfloat vertices[] = {
      -1.f, -1.f, 0.f, 1.f, 0.f, 0.f,  //
      1.f,  -1.f, 0.f, 1.f, 1.f, 0.f,  //
      -1.f, 1.f,  0.f, 1.f, 0.f, 1.f,  //
      1.f,  1.f,  0.f, 1.f, 1.f, 1.f,
  };
  // The array buffer binding is not part of a vertex array's state, so it needs a guard of its
  // own.
  ScopedVertexArrayBinding keepVao;
  ScopedBufferBinding keepBuffer(GL_ARRAY_BUFFER);
  VertexArray vao = MakeVertexArray();
  Buffer vbo = MakeBuffer();
  if (!vao || !vbo) return false;
  glBindVertexArray(vao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, vbo.Get());
  glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Each attribute records the buffer bound to GL_ARRAY_BUFFER at this call, so vbo must be bound
  // by now. The stride is 6 floats, 24 bytes, and the null pointer means offset 0.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(GLfloat), nullptr);
  glEnableVertexAttribArray(1);
  // vUV follows the four position floats: 4 * 4 = 16 bytes into each vertex.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(GLfloat),
                        reinterpret_cast<const void*>(4 * sizeof(GLfloat)));
  vao_ = std::move(vao);
  vbo_ = std::move(vbo);
  return true;
}

// Also the first step of Create(), so calling it on an empty quad does nothing.
void FullscreenQuad::Reset() {
  vao_.Reset();
  vbo_.Reset();
}

void FullscreenQuad::Draw() const {
  // Without a successful Create() there is nothing to draw, and the call does nothing.
  if (!vao_) return;
  ScopedVertexArrayBinding keepVao;
  glBindVertexArray(vao_.Get());
  // Four strip vertices give two triangles, vertices 0, 1, 2 and 1, 2, 3, which share the diagonal
  // and cover clip space.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace ovgl
