// Background links: the extension's entry point is loaded here, apart from
// the core ones, because contexts without it are common.
#include "gl/parallel_link.h"

#include <vector>

#include "platform/platform.h"

namespace ovgl {
namespace {

constexpr GLenum kMaxShaderCompilerThreads = 0x91B0;
constexpr GLenum kCompletionStatus = 0x91B1;
constexpr GLuint kDriverChoosesThreads = 0xFFFFFFFFu;

using MaxThreadsFunction = void(APIENTRY*)(GLuint count);

ShaderName IssueCompile(GLenum stage, const std::string& source) {
  ShaderName shader(glCreateShader(stage));
  if (!shader) return shader;
  const GLchar* text = source.c_str();
  glShaderSource(shader.Get(), 1, &text, nullptr);
  glCompileShader(shader.Get());
  return shader;
}

}  // namespace

bool StartBackgroundLinking() {
  // Resolved per context: Windows hands out entry points per context kind.
  const char* function = nullptr;
  if (ContextHasExtension("GL_KHR_parallel_shader_compile"))
    function = "glMaxShaderCompilerThreadsKHR";
  else if (ContextHasExtension("GL_ARB_parallel_shader_compile"))
    function = "glMaxShaderCompilerThreadsARB";
  if (!function) return false;
  const auto maxThreads = reinterpret_cast<MaxThreadsFunction>(platform::GLProcAddress(function));
  if (!maxThreads) return false;
  // The setting is the whole context's: a count the host chose stays; only
  // where no thread is granted do we ask for the driver's own number.
  GLint granted = 0;
  glGetIntegerv(kMaxShaderCompilerThreads, &granted);
  if (granted == 0) maxThreads(kDriverChoosesThreads);
  return true;
}

ProgramName IssueLink(const std::string& vertexSource, const std::string& fragmentSource) {
  ShaderName vs = IssueCompile(GL_VERTEX_SHADER, vertexSource);
  ShaderName fs = IssueCompile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!vs || !fs) return ProgramName();
  ProgramName program(glCreateProgram());
  if (!program) return program;
  LinkAttached(program.Get(), vs.Get(), fs.Get());
  return program;
}

LinkState PollLink(GLuint program) {
  GLint done = GL_FALSE;
  glGetProgramiv(program, kCompletionStatus, &done);
  return done == GL_TRUE ? WaitForLink(program) : LinkState::Linking;
}

LinkState WaitForLink(GLuint program) {
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok == GL_TRUE ? LinkState::Linked : LinkState::Failed;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<GLchar> text(static_cast<size_t>(length > 0 ? length : 1), 0);
  glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

}  // namespace ovgl
