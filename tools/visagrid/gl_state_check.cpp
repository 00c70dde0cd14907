/*
 * Captures OpenGL state as an ordered list of names and texts, and compares two such lists. One
 * walk serves both sides: with reading on it queries the current context, with reading off it
 * makes no GL call and lists what a clean host should have, so names and order stay in step. A
 * comparison first drains pending GL errors, then takes a fresh reading and matches it by name
 * against the earlier list. The overloads for an expected host build the clean list and go the
 * same way.
 */
#include "tools/visagrid/gl_state_check.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace glstate {
namespace {

// Upper bounds of the walk. A reading lowers the viewport and draw buffer counts to the context's
// limits; texture units and clip distances are walked in full.
constexpr int kUnits = 16, kDrawBuffers = 8, kViewports = 16, kClipDistances = 8;

// Pads to four digits, so GL_LESS is 0x0201 and GL_NONE is 0x0000. A full 32-bit value takes ten
// characters and a terminator, which fits the buffer.
std::string Hex(GLint value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}
// A four-float colour state, as "r,g,b,a".
std::string Colour(GLenum which) {
  GLfloat c[4] = {0, 0, 0, 0};
  glGetFloatv(which, c);
  char text[64];
  // %g drops trailing zeros, so the default blend colour comes out as 0,0,0,0, the same text as
  // its clean value in DrawBuffers.
  std::snprintf(text, sizeof text, "%g,%g,%g,%g", c[0], c[1], c[2], c[3]);
  return std::string(text);
}
std::string OnOff(bool on) { return on ? "on" : "off"; }
// Position, then size: {0, 0, 640, 480} gives "0,0 640x480".
std::string Box(const GLint* v) {
  return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) + "x" + std::to_string(v[3]);
}

// Starts from zeros, so a query GL rejects returns 0 and leaves its error pending.
GLint Integer(GLenum what) {
  GLint values[4] = {0, 0, 0, 0};  // GL_POLYGON_MODE answers front and back
  glGetIntegerv(what, values);
  return values[0];
}
GLint Integer(GLenum what, int index) {
  GLint value = 0;
  glGetIntegeri_v(what, static_cast<GLuint>(index), &value);
  return value;
}
GLint QueryRunning(GLenum target) {
  GLint name = 0;
  glGetQueryiv(target, GL_CURRENT_QUERY, &name);
  return name;
}
// A context that reports 32 viewports is read for 16, and a failed query, which gives 0, still
// reads index 0.
int Limit(GLenum what, int most) { return std::clamp(static_cast<int>(Integer(what)), 1, most); }

// Either reads every piece or lists the clean values of those that have one.
class Walker {
 public:
  // The list is borrowed and must outlive the walker; Walk keeps both on its stack.
  Walker(bool reading, Readings* out) : reading_(reading), out_(out) {}
  bool Reading() const { return reading_; }
  // The callable runs only when reading, so a clean walk can be handed lambdas that would query
  // GL. An empty clean text means there is no fixed value to expect: the piece is left out of the
  // clean list and is compared only against an earlier Read().
  template <class Read>
  void Add(std::string name, Read read, std::string clean) {
    if (reading_) out_->push_back({std::move(name), read()});
    else if (!clean.empty()) out_->push_back({std::move(name), std::move(clean)});
  }
  // Decimal for object names and counts, where Enumerant uses hex for GL constants. The comparison
  // is on text, so the read value and the clean one must be formatted alike.
  void Number(std::string name, GLenum what, GLint clean) {
    Add(std::move(name), [what] { return std::to_string(Integer(what)); }, std::to_string(clean));
  }
  void Enumerant(std::string name, GLenum what, GLint clean) {
    Add(std::move(name), [what] { return Hex(Integer(what)); }, Hex(clean));
  }
  void Switch(std::string name, GLenum cap, bool clean) {
    Add(std::move(name), [cap] { return OnOff(glIsEnabled(cap) == GL_TRUE); }, OnOff(clean));
  }

 private:
  bool reading_;
  Readings* out_;
};

// "colour mask" for buffer 0, "colour mask of draw buffer 2" for the others.
std::string Indexed(const std::string& name, const char* of, int index) {
  return index == 0 ? name : name + " of " + of + " " + std::to_string(index);
}

void Bindings(Walker& w, const Expected& expected) {
  const auto fbo = static_cast<GLint>(expected.framebuffer);
  w.Number("current program", GL_CURRENT_PROGRAM, 0);
  w.Number("program pipeline", GL_PROGRAM_PIPELINE_BINDING, 0);
  w.Number("vertex array binding", GL_VERTEX_ARRAY_BINDING, 0);
  w.Number("array buffer binding", GL_ARRAY_BUFFER_BINDING, 0);
  w.Number("element array buffer binding", GL_ELEMENT_ARRAY_BUFFER_BINDING, 0);
  w.Number("pixel pack buffer binding", GL_PIXEL_PACK_BUFFER_BINDING, 0);
  w.Number("pixel unpack buffer binding", GL_PIXEL_UNPACK_BUFFER_BINDING, 0);
  w.Number("uniform buffer binding", GL_UNIFORM_BUFFER_BINDING, 0);
  // Indexed point 0 is separate state from the generic binding above: clearing the generic one
  // leaves a buffer attached here.
  w.Add("uniform buffer 0", [] { return std::to_string(Integer(GL_UNIFORM_BUFFER_BINDING, 0)); }, "0");
  w.Number("renderbuffer binding", GL_RENDERBUFFER_BINDING, 0);
  w.Number("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, fbo);
  w.Number("read framebuffer", GL_READ_FRAMEBUFFER_BINDING, fbo);
  w.Number("transform feedback binding", GL_TRANSFORM_FEEDBACK_BINDING, 0);
  w.Add("transform feedback",
        [] {
          GLboolean active = GL_FALSE, paused = GL_FALSE;
          glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, &active);
          glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_PAUSED, &paused);
          // Paused feedback still counts as active, so the paused flag is looked at only once
          // active is known to be set.
          return std::string(!active ? "off" : paused ? "paused" : "recording");
        },
        "off");
  w.Add("time-elapsed query", [] { return std::to_string(QueryRunning(GL_TIME_ELAPSED)); }, "0");
  w.Add("samples-passed query", [] { return std::to_string(QueryRunning(GL_SAMPLES_PASSED)); }, "0");
  w.Add("primitives-generated query", [] { return std::to_string(QueryRunning(GL_PRIMITIVES_GENERATED)); }, "0");
}

// GL answers these binding queries for the active unit, so a reading has to switch through the
// units. The active unit is read before the loop changes it and put back at the end; otherwise the
// check itself would leave unit 15 active.
void TextureUnits(Walker& w) {
  GLint active = GL_TEXTURE0;
  if (w.Reading()) glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // Captures the value saved before the loop; GL_TEXTURE3 gives "3".
  w.Add("active texture unit", [active] { return std::to_string(active - GL_TEXTURE0); }, "0");
  for (int unit = 0; unit < kUnits; ++unit) {
    const std::string on = " on unit " + std::to_string(unit);
    if (w.Reading()) glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    w.Add("2D texture" + on, [] { return std::to_string(Integer(GL_TEXTURE_BINDING_2D)); }, "0");
    w.Add("2D array texture" + on, [] { return std::to_string(Integer(GL_TEXTURE_BINDING_2D_ARRAY)); }, "0");
    w.Add("sampler" + on, [] { return std::to_string(Integer(GL_SAMPLER_BINDING)); }, "0");
  }
  if (w.Reading()) glActiveTexture(static_cast<GLenum>(active));
}

void ViewportsAndScissor(Walker& w, const Expected& expected) {
  // The clean walk may run without asking GL anything, so it takes the full count.
  const int viewports = w.Reading() ? Limit(GL_MAX_VIEWPORTS, kViewports) : kViewports;
  for (int i = 0; i < viewports; ++i) {
    const auto index = static_cast<GLuint>(i);
    w.Add(Indexed("viewport", "index", i),
          [index] {
            GLfloat v[4] = {0, 0, 0, 0};
            glGetFloati_v(GL_VIEWPORT, index, v);
            // The casts cut the fraction off, so 12.75 is kept as 12 and a change within the same
            // whole number is not reported.
            const GLint rounded[4] = {static_cast<GLint>(v[0]), static_cast<GLint>(v[1]), static_cast<GLint>(v[2]),
                                      static_cast<GLint>(v[3])};
            return Box(rounded);
          },
          i == 0 ? Box(expected.viewport) : "");
    w.Add(Indexed("scissor box", "viewport", i),
          [index] {
            GLint box[4] = {0, 0, 0, 0};
            glGetIntegeri_v(GL_SCISSOR_BOX, index, box);
            return Box(box);
          },
          "");
    w.Add(Indexed("scissor test", "viewport", i),
          [index] { return OnOff(glIsEnabledi(GL_SCISSOR_TEST, index) == GL_TRUE); }, "off");
  }
}

void DrawBuffers(Walker& w, const Expected& expected) {
  const int buffers = w.Reading() ? Limit(GL_MAX_DRAW_BUFFERS, kDrawBuffers) : kDrawBuffers;
  // The bound framebuffers' own lists, which a plug-in drawing to several
  // targets of its own must leave alone; a fresh framebuffer object draws
  // to and reads from attachment 0 only (the default framebuffer's depend
  // on the window, so they have no clean value).
  std::string cleanList;
  if (expected.framebuffer != 0)
    for (int i = 0; i < kDrawBuffers; ++i) cleanList += (i ? " " : "") + Hex(i == 0 ? GL_COLOR_ATTACHMENT0 : GL_NONE);
  w.Add("draw buffers",
        [buffers] {
          std::string list;
          // Slots past the context's limit are written as GL_NONE, which keeps the text at eight
          // entries, like the clean list.
          for (int i = 0; i < kDrawBuffers; ++i)
            list += (i ? " " : "") + Hex(i < buffers ? Integer(static_cast<GLenum>(GL_DRAW_BUFFER0 + i)) : GL_NONE);
          return list;
        },
        cleanList);
  w.Add("read buffer", [] { return Hex(Integer(GL_READ_BUFFER)); },
        expected.framebuffer != 0 ? Hex(GL_COLOR_ATTACHMENT0) : "");
  for (int i = 0; i < buffers; ++i) {
    const auto index = static_cast<GLuint>(i);
    w.Add(Indexed("blending", "draw buffer", i), [index] { return OnOff(glIsEnabledi(GL_BLEND, index) == GL_TRUE); },
          "off");
    w.Add(Indexed("colour mask", "draw buffer", i),
          [index] {
            // One digit a channel in red, green, blue, alpha order: a mask that blocks only alpha
            // reads 1110.
            GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
            glGetBooleani_v(GL_COLOR_WRITEMASK, index, mask);
            std::string rgba;
            for (GLboolean m : mask) rgba += m ? "1" : "0";
            return rgba;
          },
          "1111");
    // Source and destination for colour, then for alpha. The lambda keeps the loop index by value,
    // as the queries take an int index.
    w.Add(Indexed("blend functions", "draw buffer", i),
          [i] {
            return Hex(Integer(GL_BLEND_SRC_RGB, i)) + " " + Hex(Integer(GL_BLEND_DST_RGB, i)) + " " +
                   Hex(Integer(GL_BLEND_SRC_ALPHA, i)) + " " + Hex(Integer(GL_BLEND_DST_ALPHA, i));
          },
          Hex(GL_ONE) + " " + Hex(GL_ZERO) + " " + Hex(GL_ONE) + " " + Hex(GL_ZERO));
    w.Add(Indexed("blend equations", "draw buffer", i),
          [i] { return Hex(Integer(GL_BLEND_EQUATION_RGB, i)) + " " + Hex(Integer(GL_BLEND_EQUATION_ALPHA, i)); },
          Hex(GL_FUNC_ADD) + " " + Hex(GL_FUNC_ADD));
  }
  w.Add("blend colour",
        [] { return Colour(GL_BLEND_COLOR); },
        "0,0,0,0");
  w.Add("clear colour",
        [] { return Colour(GL_COLOR_CLEAR_VALUE); },
        "");  // hosts set it before they clear
}

void Rasterisation(Walker& w) {
  w.Switch("depth test", GL_DEPTH_TEST, false);
  w.Switch("stencil test", GL_STENCIL_TEST, false);
  w.Switch("face culling", GL_CULL_FACE, false);
  w.Switch("rasterizer discard", GL_RASTERIZER_DISCARD, false);
  w.Switch("sRGB writes", GL_FRAMEBUFFER_SRGB, false);
  w.Switch("colour logic op", GL_COLOR_LOGIC_OP, false);
  w.Switch("polygon smoothing", GL_POLYGON_SMOOTH, false);
  // Dithering and multisampling are the two switches in this group that GL starts enabled.
  w.Switch("dithering", GL_DITHER, true);
  w.Switch("multisampling", GL_MULTISAMPLE, true);
  w.Switch("alpha to coverage", GL_SAMPLE_ALPHA_TO_COVERAGE, false);
  w.Switch("alpha to one", GL_SAMPLE_ALPHA_TO_ONE, false);
  w.Switch("sample coverage", GL_SAMPLE_COVERAGE, false);
  w.Switch("sample mask", GL_SAMPLE_MASK, false);
  w.Switch("sample shading", GL_SAMPLE_SHADING, false);
  for (int i = 0; i < kClipDistances; ++i)
    w.Switch("clip distance " + std::to_string(i), static_cast<GLenum>(GL_CLIP_DISTANCE0 + i), false);
  // The write mask is not a capability, so glIsEnabled cannot answer for it and it is read as a
  // boolean.
  w.Add("depth write mask",
        [] {
          GLboolean on = GL_TRUE;
          glGetBooleanv(GL_DEPTH_WRITEMASK, &on);
          return OnOff(on == GL_TRUE);
        },
        "on");
  w.Enumerant("depth function", GL_DEPTH_FUNC, GL_LESS);
  w.Enumerant("stencil function", GL_STENCIL_FUNC, GL_ALWAYS);
  w.Enumerant("polygon mode", GL_POLYGON_MODE, GL_FILL);
  w.Enumerant("culled faces", GL_CULL_FACE_MODE, GL_BACK);
  w.Enumerant("front face", GL_FRONT_FACE, GL_CCW);
  w.Enumerant("logic op", GL_LOGIC_OP_MODE, GL_COPY);
  w.Enumerant("read colour clamping", GL_CLAMP_READ_COLOR, GL_FIXED_ONLY);
}

// Pack values shape how pixels are written out by a read-back, unpack values how uploads are read
// from memory. A leftover one, such as a row length, would misplace the rows of the next transfer
// made by somebody who counts on the defaults.
void PixelStore(Walker& w) {
  struct Parameter {
    const char* name;
    GLenum pack, unpack;
    GLint clean;
  };
  // Each row gives two readings, since both directions share one default. The two byte and bit
  // order flags are booleans that GL returns as 0 or 1.
  const Parameter parameters[] = {
      {"alignment", GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT, 4},
      {"row length", GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, 0},
      {"skip pixels", GL_PACK_SKIP_PIXELS, GL_UNPACK_SKIP_PIXELS, 0},
      {"skip rows", GL_PACK_SKIP_ROWS, GL_UNPACK_SKIP_ROWS, 0},
      {"image height", GL_PACK_IMAGE_HEIGHT, GL_UNPACK_IMAGE_HEIGHT, 0},
      {"skip images", GL_PACK_SKIP_IMAGES, GL_UNPACK_SKIP_IMAGES, 0},
      {"swap bytes", GL_PACK_SWAP_BYTES, GL_UNPACK_SWAP_BYTES, 0},
      {"LSB first", GL_PACK_LSB_FIRST, GL_UNPACK_LSB_FIRST, 0},
  };
  for (const Parameter& p : parameters) {
    w.Number(std::string("pack ") + p.name, p.pack, p.clean);
    w.Number(std::string("unpack ") + p.name, p.unpack, p.clean);
  }
}

// Both modes run the groups in this one order, and Differences depends on it. A piece may be
// missing from the clean list, but it must not stand at another place or under another name there.
Readings Walk(bool reading, const Expected& expected) {
  Readings out;
  Walker w(reading, &out);
  Bindings(w, expected);
  TextureUnits(w);
  ViewportsAndScissor(w, expected);
  DrawBuffers(w, expected);
  Rasterisation(w);
  PixelStore(w);
  return out;
}

}  // namespace

// The expected values matter only to the clean walk, so a default set will do here.
Readings Read() { return Walk(true, Expected{}); }
Readings Clean(const Expected& expected) { return Walk(false, expected); }

std::vector<std::string> Differences(const Readings& before) {
  // The drain stops after eight errors, so a context that goes on reporting one cannot hold the
  // loop. It runs before Read(), so errors raised by the reading itself are not put down to the
  // call being checked.
  std::vector<std::string> out;
  // An error left by the call would otherwise be blamed on the next one.
  for (GLenum error = glGetError(), guard = 0; error != GL_NO_ERROR && guard < 8; error = glGetError(), ++guard)
    out.push_back("GL error " + Hex(static_cast<GLint>(error)) + " pending");
  const Readings now = Read();
  // `before` lists its pieces in the order Read() does, maybe with gaps.
  auto at = now.begin();
  for (const Reading& then : before) {
    // The search goes on from the last match instead of the start. If `before` holds A and C and
    // the fresh list A, B and C, the search for C starts at A and passes over B. A name out of
    // order would not be found, which ends the comparison.
    at = std::find_if(at, now.end(), [&](const Reading& r) { return r.name == then.name; });
    if (at == now.end()) break;
    if (at->value != then.value) out.push_back(then.name + " is " + at->value + ", expected " + then.value);
  }
  return out;
}

std::vector<std::string> Differences(const Expected& expected) { return Differences(Clean(expected)); }

// Takes its own fresh reading, so a second call in a row no longer reports the GL errors that the
// first one cleared.
std::string DescribeDifferences(const Readings& before) {
  std::string text;
  for (const std::string& line : Differences(before)) {
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

std::string DescribeDifferences(const Expected& expected) { return DescribeDifferences(Clean(expected)); }

}  // namespace glstate
