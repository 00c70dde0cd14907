/*
 * Compares the current GL context with the state a plug-in must hand back and describes each
 * mismatch in words. Differences drains pending GL errors first, then walks through bindings,
 * capability switches, colour mask and viewport, with small helpers that append a line to a shared
 * list. It reports but does not repair, apart from clearing errors. DescribeDifferences runs the
 * same pass and joins the lines, so calling either one consumes the pending errors.
 */
#include "tools/visagrid/gl_state_check.h"

#include <cstdio>

namespace glstate {
namespace {

constexpr int kCheckedUnits = 16;

// Four hex digits at least, the way GL headers write error codes: 1282 becomes "0x0502".
std::string Hex(GLint value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// Appends only on a mismatch, so a list that stays empty means a clean state. With framebuffer 5
// expected and 0 bound the line reads "draw framebuffer is 0, expected 5".
void ExpectInteger(GLenum what, const char* name, GLint expected, std::vector<std::string>* out) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  if (value != expected)
    out->push_back(std::string(name) + " is " + std::to_string(value) + ", expected " + std::to_string(expected));
}

void ExpectDisabled(GLenum capability, const char* name, std::vector<std::string>* out) {
  if (glIsEnabled(capability)) out->push_back(std::string(name) + " is enabled");
}

}  // namespace

std::vector<std::string> Differences(const Expected& expected) {
  std::vector<std::string> out;
  // An error left by the call would otherwise be blamed on the next one.
  for (GLenum error = glGetError(), guard = 0; error != GL_NO_ERROR && guard < 8; error = glGetError(), ++guard)
    out.push_back("GL error " + Hex(static_cast<GLint>(error)) + " pending");

  ExpectInteger(GL_CURRENT_PROGRAM, "current program", 0, &out);
  // Read before the loop below, which changes the active unit; afterwards the plug-in's own choice
  // could no longer be told.
  GLint activeUnit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  if (activeUnit != GL_TEXTURE0)
    out.push_back("active texture unit is " + std::to_string(activeUnit - GL_TEXTURE0) + ", expected 0");
  for (int unit = 0; unit < kCheckedUnits; ++unit) {
    // GL_TEXTURE_BINDING_2D answers for the active unit only, so each unit has to be made active
    // before its binding can be read.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    if (texture != 0)
      out.push_back("texture " + std::to_string(texture) + " bound to 2D on unit " + std::to_string(unit));
  }
  // Puts back the unit that was found, even if it was not unit 0, so that the check changes
  // nothing the next call could depend on.
  glActiveTexture(static_cast<GLenum>(activeUnit));

  ExpectInteger(GL_ARRAY_BUFFER_BINDING, "array buffer binding", 0, &out);
  ExpectInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING, "element array buffer binding", 0, &out);
  ExpectInteger(GL_PIXEL_PACK_BUFFER_BINDING, "pixel pack buffer binding", 0, &out);
  ExpectInteger(GL_PIXEL_UNPACK_BUFFER_BINDING, "pixel unpack buffer binding", 0, &out);
  ExpectInteger(GL_UNIFORM_BUFFER_BINDING, "uniform buffer binding", 0, &out);
  ExpectInteger(GL_VERTEX_ARRAY_BINDING, "vertex array binding", 0, &out);
  // Drawing and reading have separate bindings, and a blit can leave them pointing at different
  // framebuffers, so both are compared.
  ExpectInteger(GL_DRAW_FRAMEBUFFER_BINDING, "draw framebuffer", static_cast<GLint>(expected.framebuffer), &out);
  ExpectInteger(GL_READ_FRAMEBUFFER_BINDING, "read framebuffer", static_cast<GLint>(expected.framebuffer), &out);

  ExpectDisabled(GL_BLEND, "blending", &out);
  ExpectDisabled(GL_DEPTH_TEST, "depth test", &out);
  ExpectDisabled(GL_CULL_FACE, "face culling", &out);
  ExpectDisabled(GL_SCISSOR_TEST, "scissor test", &out);

  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) {
    // One digit per channel in the order red, green, blue, alpha: a mask with only alpha writes
    // off gives "1110".
    std::string rgba;
    for (int i = 0; i < 4; ++i) rgba += mask[i] ? "1" : "0";
    out.push_back("colour mask is " + rgba + ", expected 1111");
  }

  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[0] != expected.viewport[0] || viewport[1] != expected.viewport[1] ||
      viewport[2] != expected.viewport[2] || viewport[3] != expected.viewport[3]) {
    auto text = [](const GLint* v) {
      return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) + "x" +
             std::to_string(v[3]);
    };
    out.push_back("viewport is " + text(viewport) + ", expected " + text(expected.viewport));
  }
  return out;
}

std::string DescribeDifferences(const Expected& expected) {
  std::string text;
  for (const std::string& line : Differences(expected)) {
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

}  // namespace glstate
