/*
 * Replaces the textures the driver remembers from its last draw by drawing one point that samples
 * a single 1 x 1 texture on each unit it covers. Create builds the program and objects once;
 * Rebind then issues the draw and may be repeated, but does nothing until the program and target
 * exist.
 */
#include "tools/visagrid/driver_bindings.h"

#include <algorithm>
#include <string>

#include "gl/plugin_state.h"
#include "gl/state.h"

namespace visagrid {
namespace {

// Both stages read every unit, so the driver binds the new texture on each.
std::string Sampling(int units, const char* out) {
  // Leaves main open: the caller appends its last statements and the closing brace. The samples
  // are summed and must reach an output, or the GLSL compiler could drop the samplers.
  return "#version 410 core\nuniform sampler2D units[" + std::to_string(units) + "];\n" + out +
         "void main() {\n  vec4 sum = vec4(0.0);\n  for (int i = 0; i < " + std::to_string(units) +
         "; ++i) sum += texture(units[i], vec2(0.5));\n";
}

}  // namespace

bool DriverBindings::Create() {
  GLint vertexUnits = 0, fragmentUnits = 0;
  glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragmentUnits);
  // The units the module draws with; a GL 4.1 driver has at least 16 a stage.
  units_ = std::min(16, std::min(vertexUnits, fragmentUnits));
  if (units_ <= 0) return false;
  const std::string vertex = Sampling(units_, "out vec4 read;\n") +
                             "  read = sum;\n  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n}\n";
  // Adds the vertex stage's sum to its own, which keeps the reads of both stages in use.
  const std::string fragment = Sampling(units_, "in vec4 read;\nout vec4 colour;\n") + "  colour = sum + read;\n}\n";
  std::string log, stage;
  program_ = ovgl::LinkProgram(vertex, fragment, &log, &stage);
  if (!program_) return false;
  texture_ = ovgl::MakeTexture();
  vertexArray_ = ovgl::MakeVertexArray();
  ovgl::ScopedTextureBinding keep(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
  const GLubyte black[4] = {0, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return target_.Create(1, 1, ovgl::TargetFormat::RGBA8);
}

void DriverBindings::Rebind() const {
  if (!program_ || !target_.Valid()) return;
  ovgl::ScopedPluginState keep;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.Fbo());
  glViewport(0, 0, 1, 1);
  glUseProgram(program_.Get());
  for (int i = 0; i < units_; ++i) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, texture_.Get());
    const std::string name = "units[" + std::to_string(i) + "]";
    // Sampler i reads unit i; left alone, the samplers would all read unit 0.
    glUniform1i(glGetUniformLocation(program_.Get(), name.c_str()), i);
  }
  glBindVertexArray(vertexArray_.Get());
  glDrawArrays(GL_POINTS, 0, 1);
  // Waits until the draw has been carried out, so a measurement that follows does not run ahead of
  // it.
  glFinish();
}

}  // namespace visagrid
