/*
 * Draws faces placed by the caller with the face shader and returns float pixels, alongside the
 * pictures, face positions and comparison that go with it. Constructing a FaceLookRig makes the
 * shared GL context current and links the programs, and Render then draws one Scene at the scene's
 * own size. Pictures are stored bottom row first, and face coordinates are fractions of the
 * picture with y pointing up. Failures do not throw: Ok turns false with the reason in Log, or
 * Render returns an empty Picture.
 */
#include "looks_b_rig.h"

#include <algorithm>
#include <cmath>

#include "gl/objects.h"
#include "framework/texture_units.h"
#include "gl/state.h"
#include "looks_b_shader_text.h"
#include "plugin/core/face_limits.h"
#include "tools/glcontext/gl_context.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace looksb {
namespace {

// The static is initialised once, so rigs share one context and a failed creation is not tried
// again. Only the first call can write *error.
hostgl::Context* SharedContext(std::string* error) {
  static std::unique_ptr<hostgl::Context> context = hostgl::Context::Create(error);
  if (context) context->MakeCurrent();
  return context.get();
}

}  // namespace

// Colours are stored premultiplied: red 1, green 0.5, blue 0 at alpha 0.5 is held as 0.5, 0.25, 0,
// 0.5.
Picture Solid(int width, int height, float r, float g, float b, float a) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = r * a;
    p.rgba[i + 1] = g * a;
    p.rgba[i + 2] = b * a;
    p.rgba[i + 3] = a;
  }
  return p;
}

// Returns an empty picture when the file cannot be read, so callers can test the width.
// OV_TEST_DATA has to be a string literal defined by the build.
Picture Astronaut() {
  Picture p;
  int channels = 0;
  const std::string path = std::string(OV_TEST_DATA) + "/astronaut.png";
  unsigned char* pixels = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
  if (!pixels) return Picture{};
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  // Reverses the rows, since stb_image delivers the top one first: in a picture 4 rows high, row 0
  // goes to row 3. Here x counts channel values, not pixels.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width * 4; ++x)
      p.rgba[static_cast<size_t>(p.height - 1 - y) * p.width * 4 + x] = pixels[static_cast<size_t>(y) * p.width * 4 + x] / 255.0f;
  stbi_image_free(pixels);
  return p;
}

// Eyes at y = 0.781, nose at 0.750 and mouth at 0.711 run downwards, because y points up. Fields
// not set here keep the defaults of FaceSlot.
FaceSlot AstronautFace() {
  FaceSlot f;
  const float box[4] = {0.332f, 0.639f, 0.557f, 0.883f};
  const float eyes[4] = {0.385f, 0.781f, 0.475f, 0.781f};
  const float noseMouth[4] = {0.430f, 0.750f, 0.433f, 0.711f};
  for (int k = 0; k < 4; ++k) {
    f.box[k] = box[k];
    f.eyes[k] = eyes[k];
    f.noseMouth[k] = noseMouth[k];
  }
  return f;
}

// Moves the box centre to (cx, cy) and scales the points about it. AstronautFace has its centre at
// (0.4445, 0.761), so placing it at (0.5, 0.45) with scale 1 takes the first eye from (0.385,
// 0.781) to (0.4405, 0.47).
FaceSlot Placed(const FaceSlot& face, float cx, float cy, float scale) {
  FaceSlot f = face;
  const float ox = (face.box[0] + face.box[2]) * 0.5f, oy = (face.box[1] + face.box[3]) * 0.5f;
  auto move = [&](float* xy) {
    xy[0] = cx + (xy[0] - ox) * scale;
    xy[1] = cy + (xy[1] - oy) * scale;
  };
  for (float* xy : {f.box, f.box + 2, f.eyes, f.eyes + 2, f.noseMouth, f.noseMouth + 2}) move(xy);
  return f;
}

// Turns the eyes, nose and mouth counter-clockwise about the pivot; the box stays as it was.
// Multiplying x by aspect (width over height) puts both axes in the same unit, so the face is not
// sheared. With aspect 2, a point 0.1 to the right of the pivot ends up 0.2 above it after a
// quarter turn.
FaceSlot Rolled(const FaceSlot& face, float angle, float pivotX, float pivotY, float aspect) {
  FaceSlot f = face;
  const float c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](float* xy) {
    const float dx = (xy[0] - pivotX) * aspect, dy = xy[1] - pivotY;
    xy[0] = pivotX + (c * dx - s * dy) / aspect;
    xy[1] = pivotY + s * dx + c * dy;
  };
  for (float* xy : {f.eyes, f.eyes + 2, f.noseMouth, f.noseMouth + 2}) turn(xy);
  return f;
}

struct FaceLookRig::Impl {
  explicit Impl(const std::string& mainOverride) : effect(mainOverride) {}
  LookEffect effect;
  std::string log;
  ovgl::ProgramName program;
  ovgl::FullscreenQuad quad;
};

// Any early return leaves program empty, which is what makes Ok() false. The pre program is linked
// only as a check and dropped at the end of the constructor.
FaceLookRig::FaceLookRig(const std::string& mainOverride) : impl_(new Impl(mainOverride)) {
  if (!SharedContext(&impl_->log)) return;
  const LookEffect& effect = impl_->effect;
  std::string stage;
  // The whole face text is compiled into the pre pass too, so it must build there.
  ovgl::ProgramName pre = ovgl::LinkProgram(effect.VertexText(), effect.PrePassText(), &impl_->log, &stage);
  if (!pre) {
    impl_->log = "pre pass " + stage + ": " + impl_->log;
    return;
  }
  impl_->program = ovgl::LinkProgram(effect.VertexText(), effect.MainPassText(), &impl_->log, &stage);
  if (!impl_->program) impl_->log = "main pass " + stage + ": " + impl_->log;
  if (impl_->program) impl_->quad.Create();
}

FaceLookRig::~FaceLookRig() = default;

bool FaceLookRig::Ok() const { return impl_->program && impl_->quad.Valid(); }
const std::string& FaceLookRig::Log() const { return impl_->log; }

// Needs the shared context to be current, which only the constructor sees to.
Picture FaceLookRig::Render(const Picture& input, const Scene& scene) {
  Picture out;
  if (!Ok()) return out;
  ovgl::ScopedFramebufferBinding keepFbo;
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedActiveTexture keepUnit;
  ovgl::ScopedProgram use(impl_->program.Get());

  ovgl::Texture source = ovgl::MakeTexture();
  glActiveTexture(fx::Unit(fx::MainUnits::kInput));
  glBindTexture(GL_TEXTURE_2D, source.Get());
  // Float storage passes the input to the shader without rounding to 8 bits.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, input.width, input.height, 0, GL_RGBA, GL_FLOAT, input.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  const GLuint program = impl_->program.Get();
  auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
  // The effect lives as long as the rig, so without this reset a value from the previous scene
  // would still be in force.
  impl_->effect.ResetParameters();
  // No body fields run here: the framework's spring sway stays off.
  impl_->effect.Set("Inertia", 0.0f);
  for (const auto& [name, value] : scene.params) {
    if (!impl_->effect.Set(name, value)) return out;  // a parameter the plug-in does not have
  }
  impl_->effect.SendParameters(program);
  // The output has the scene's size, not the input's, so a 16 x 16 solid picture can serve as
  // input for a larger frame.
  glUniform2f(at("resolution"), static_cast<float>(scene.width), static_cast<float>(scene.height));
  glUniform2f(at("maxUV"), 1.0f, 1.0f);
  glUniform1f(at("time"), scene.time);
  glUniform1i(at("inputTexture"), fx::MainUnits::kInput);

  constexpr size_t kValues = visagrid::kMaxFaces * 4;
  std::vector<float> box(kValues, 0.0f), info(kValues, 0.0f), eyes(kValues, 0.0f), noseMouth(kValues, 0.0f);
  // Faces beyond kMaxFaces are dropped. The arrays are zero-filled and sent whole, which clears
  // slots that an earlier render with more faces had filled.
  const int count = static_cast<int>(std::min<size_t>(scene.faces.size(), visagrid::kMaxFaces));
  for (int i = 0; i < count; ++i) {
    const FaceSlot& f = scene.faces[i];
    for (int k = 0; k < 4; ++k) {
      box[i * 4 + k] = f.box[k];
      eyes[i * 4 + k] = f.eyes[k];
      noseMouth[i * 4 + k] = f.noseMouth[k];
    }
    info[i * 4] = f.alpha;
    info[i * 4 + 1] = f.id;
    info[i * 4 + 2] = f.confidence;
    info[i * 4 + 3] = f.age;
  }
  glUniform4fv(at("faceBox"), visagrid::kMaxFaces, box.data());
  glUniform4fv(at("faceInfo"), visagrid::kMaxFaces, info.data());
  glUniform4fv(at("faceEyes"), visagrid::kMaxFaces, eyes.data());
  glUniform4fv(at("faceNM"), visagrid::kMaxFaces, noseMouth.data());
  // Render binds no label atlas, unlike the input texture above.
  glUniform1f(at("fontLabels"), 0.0f);
  glUniform1i(at("faceCount"), count);

  ovgl::RenderTarget target;
  if (!target.Create(scene.width, scene.height, ovgl::TargetFormat::RGBA32F)) return out;
  glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
  glViewport(0, 0, scene.width, scene.height);
  impl_->quad.Draw();
  // The size is set only once the draw is done, so each earlier return hands back a picture with
  // no pixels.
  out.width = scene.width;
  out.height = scene.height;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  // A pixel is 16 bytes here, so rows meet the 4-byte alignment at any width and are read without
  // padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_FLOAT, out.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

}  // namespace looksb

namespace looksb {

// The largest difference in any one channel, alpha included. Pictures of different sizes count as
// infinitely far apart, so an empty picture from a failed Render cannot pass as close to a real
// one. Two empty pictures give 0.
float MaxDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return INFINITY;
  float largest = 0.0f;
  for (size_t i = 0; i < a.rgba.size(); ++i) largest = std::max(largest, std::fabs(a.rgba[i] - b.rgba[i]));
  return largest;
}

}  // namespace looksb
