/*
 * Renders one frame of the face shader offscreen for a given image and list of faces, and returns
 * the pixels. Create builds a Rig, whose Init makes the GL context, links the main and pre
 * programs from one shader source and allocates the table target and a blank label atlas. Render
 * then draws the pre pass into the table, packs the face uniforms and card offsets, and draws the
 * main pass with the table bound as a texture. CloneTable reads what the last Render left in that
 * table, so it has to follow one. LoadImage and MakeFace supply inputs for Render.
 */
#include "look_rig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "framework/shader_assembly.h"
#include "framework/texture_units.h"
#include "gl/gl.h"
#include "gl/objects.h"
#include "plugin/core/card_geometry.h"
#include "plugin/face_shader.h"
#include "plugin/core/card_layout.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"
#include "tools/glcontext/gl_context.h"

namespace looktest {
namespace {

// The effect's parameters with their defaults (text and file parameters
// never reach the shader).
const Params& Defaults() {
  // These keys do three jobs: they become the uniform declarations, the base values of each
  // Render, and the names Render looks up with params[...]. A key removed here would make such a
  // lookup insert 0 without an error.
  static const Params defaults = {
      {"Style", visagrid::kDefaultLook}, {"Palette", 0},       {"Tint", 0.3f},        {"Face_Pop", 1},       {"Line_Width", 2},
      {"Labels", 1},       {"Label_Size", 1},    {"Box_Pad", 0.25f},    {"Min_Confidence", 0.45f},
      {"Max_Box_Size", 0.6f}, {"Smooth", 0.6f},  {"Scan", 0.6f},        {"Scanlines", 0.4f},   {"Grain", 0.5f},
      {"Clones", 34},      {"Clone_Rate", 1.5f}, {"Band_Length", 0.3f}, {"Detection", 1},      {"Strict_Faces", 1},
      {"Font", 0},         {"Label_Mode", 0},    {"Text_Zoom", 0.3f},   {"Text_Sway", 0.3f},   {"Text_Noise", 0.2f},
      {"Jaw", 1},          {"Zoom", 0.7f},       {"Offset", 1},         {"Slices", 0},         {"Veil_Width", 3.2f},
      {"Veil_Height", 0.75f}, {"Bloom_Size", 1}, {"Density", 1},        {"Card_Size", 1},      {"Card_Aspect", 0.72f},
      {"Card_Tilt", 0.2f}, {"Card_Zoom", 1},     {"Background", 0},     {"Card_Spacing", 1},   {"Logo_Place", 1},
      {"Logo_Size", 1},    {"Logo_X", 0},        {"Logo_Y", 0},         {"Logo_Opacity", 1},   {"Motion_Mode", 0},
      {"Motion", 1},       {"Motion_Sens", 0.5f}, {"Motion_Decay", 0.92f}, {"Studio_3D", 0},    {"Debris", 0},
      {"Collide", 0},      {"Ground", 0},        {"Material", 6},       {"Edge_Smooth", 0},    {"Inertia", 0},
      {"Scope", 0},        {"Mask_Source", 0},   {"Luma_Key", 0.5f},    {"Render_Scale", 0}};
  return defaults;
}

// Decides both how a parameter is declared and which glUniform call sends it, so the two cannot
// disagree. A new bool parameter has to be added here as well as to Defaults().
bool IsBool(const std::string& name) { return name == "Labels" || name == "Strict_Faces"; }

// Text placed ahead of the shader body in both programs. The #version line has to come first, so
// nothing may be put in front of this string.
std::string StandardDeclarations() {
  std::string text =
      "#version 410 core\nout vec4 fragColor;\nuniform vec2 resolution;\nuniform float time;\n"
      "uniform float deltaTime;\nuniform int frame;\nuniform float bpm;\nuniform float phase;\n"
      "uniform sampler2D inputTexture;\nin vec2 i_uv;\n";
  for (const auto& p : Defaults()) text += std::string(IsBool(p.first) ? "uniform bool " : "uniform float ") + p.first + ";\n";
  return text;
}

// With maxUV at (1, 1), as SetCommon sets it, i_uv runs over the whole input texture.
const char* kVertex =
    "#version 410 core\nlayout(location = 0) in vec4 vPosition;\nlayout(location = 1) in vec2 vUV;\n"
    "uniform vec2 maxUV;\nout vec2 i_uv;\nvoid main() { gl_Position = vPosition; i_uv = vUV * maxUV; }\n";

// The label atlas of the plug-in's layout: 1024 x 1152, 24 rows of 48.
constexpr int kAtlasWidth = 1024, kAtlasHeight = 1152;

class Rig : public LookRig {
 public:
  // Fills *error and returns false at the first step that fails. The order matters: the GL
  // functions can be loaded only once there is a context, and everything after that calls them.
  bool Init(std::string* error) {
    context_ = hostgl::Context::Create(error);
    if (!context_ || !ovgl::Load()) return false;
    const std::string& source = visagrid::FaceShaderSource();
    const fx::AssemblyFlags flags{false, true, true, true};
    std::string log, stage;
    // The stage name and the log are joined into the error, so a failure tells which program and
    // which part of it did not build.
    main_ = ovgl::LinkProgram(kVertex, StandardDeclarations() + fx::AssembleMainText(source, flags), &log, &stage);
    if (!main_) {
      *error = "main " + stage + ": " + log;
      return false;
    }
    // The pre pass text brings its own declarations after the version line.
    std::string pre = StandardDeclarations() + fx::AssemblePreText(source);
    pre_ = ovgl::LinkProgram(kVertex, pre, &log, &stage);
    if (!pre_) {
      *error = "pre " + stage + ": " + log;
      return false;
    }
    // One column per clone and one row per face slot. Float texels keep positions and
    // magnifications from being rounded to 8 bits or clamped to 0..1.
    if (!quad_.Create() || !table_.Create(visagrid::kEyeClones, visagrid::kMaxFaces, ovgl::TargetFormat::RGBA32F)) {
      *error = "quad or pre target";
      return false;
    }
    // An empty atlas: the header geometry does not depend on the ink.
    atlas_ = ovgl::MakeTexture();
    std::vector<uint8_t> zeros(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    glBindTexture(GL_TEXTURE_2D, atlas_.Get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
    // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would
    // be incomplete and could not be sampled properly, so the filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
  }

  Image Render(const Image& input, const std::vector<visagrid::FaceTrack>& faces, const Params& given, float time,
               int frames) override {
    // Each call starts again from the defaults and sends the full set, so a value given to one
    // Render does not carry over to the next.
    Params params = Defaults();
    for (const auto& p : given) params[p.first] = p.second;
    const int w = input.width, h = input.height;

    ovgl::Texture source = ovgl::MakeTexture();
    std::vector<uint8_t> premultiplied = input.rgba;
    // Premultiplies in integers, rounding to nearest. A colour of 200 at alpha 128 becomes (25600
    // + 127) / 255 = 100. The multiplication is done in int, so it does not overflow a byte.
    for (size_t i = 0; i < premultiplied.size(); i += 4)
      for (size_t c = 0; c < 3; ++c)
        premultiplied[i + c] = static_cast<uint8_t>((premultiplied[i + c] * premultiplied[i + 3] + 127) / 255);
    glActiveTexture(fx::Unit(fx::MainUnits::kInput));
    glBindTexture(GL_TEXTURE_2D, source.Get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, premultiplied.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps a lookup past the picture's edge from wrapping round to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Pre pass: the clone layout table, given the main pass's size.
    SetCommon(pre_.Get(), params, w, h, time);
    glBindFramebuffer(GL_FRAMEBUFFER, table_.Fbo());
    // The viewport is the table's own size, so one fragment is run per texel, while the resolution
    // uniform still holds the picture's size.
    glViewport(0, 0, visagrid::kEyeClones, visagrid::kMaxFaces);
    quad_.Draw();

    // Face uniforms from the real packing and card layout.
    visagrid::FaceUniformArrays u = visagrid::PackFaceUniforms(faces, params["Box_Pad"]);
    for (int i = 0; i < u.faceCount; ++i) {
      // A label 400 atlas pixels wide in row i, as the atlas would report it.
      const size_t at = static_cast<size_t>(i) * 4;
      u.labelUV[at] = 0.0f;
      // Rows are 48 pixels high in the 1152-pixel atlas. For i = 2 the rectangle runs from v = 96
      // / 1152 = 0.083 to 144 / 1152 = 0.125, and its right edge is u = 400 / 1024 = 0.39.
      u.labelUV[at + 1] = 48.0f * i / kAtlasHeight;
      u.labelUV[at + 2] = 400.0f / kAtlasWidth;
      u.labelUV[at + 3] = (48.0f * i + 48.0f) / kAtlasHeight;
    }
    u.fontLabels = 1.0f;
    // A new layout for each call, so the easing starts from the same state and the offsets do not
    // depend on earlier renders.
    visagrid::CardLayout layout;
    visagrid::CardLayoutSettings settings;
    settings.style = params["Style"];
    settings.cardSpacing = params["Card_Spacing"];
    settings.cardSize = params["Card_Size"];
    settings.cardAspect = params["Card_Aspect"];
    settings.boxPad = params["Box_Pad"];
    settings.viewportWidth = w;
    settings.viewportHeight = h;
    // Each pass takes the easing one step further and works on the same u. With frames at 0 the
    // offsets stay as PackFaceUniforms left them.
    for (int f = 0; f < frames; ++f) layout.Apply(faces, settings, &u);

    const GLuint p = main_.Get();
    // Uniform values belong to a program, so those sent to the pre pass have to be sent again
    // here. The call also makes this program current, which the glUniform calls below depend on.
    SetCommon(p, params, w, h, time);
    // The arrays are uploaded at full length, not just up to faceCount, so no slot keeps a face
    // from an earlier render.
    glUniform4fv(glGetUniformLocation(p, "faceBox"), visagrid::kMaxFaces, u.faceBox.data());
    glUniform4fv(glGetUniformLocation(p, "faceInfo"), visagrid::kMaxFaces, u.faceInfo.data());
    glUniform4fv(glGetUniformLocation(p, "faceEyes"), visagrid::kMaxFaces, u.faceEyes.data());
    glUniform4fv(glGetUniformLocation(p, "faceNM"), visagrid::kMaxFaces, u.faceNM.data());
    glUniform4fv(glGetUniformLocation(p, "labelUV"), visagrid::kMaxFaces, u.labelUV.data());
    glUniform1f(glGetUniformLocation(p, "fontLabels"), u.fontLabels);
    glUniform1i(glGetUniformLocation(p, "faceCount"), u.faceCount);
    glUniform2fv(glGetUniformLocation(p, "cardOff"), visagrid::kMaxFaces, u.cardOff.data());
    glUniform1i(glGetUniformLocation(p, "labelTex"), fx::MainUnits::kEffect);
    glUniform1i(glGetUniformLocation(p, "preTex"), fx::MainUnits::kPre);
    // The size of one table texel in texture coordinates, matching the kEyeClones by kMaxFaces
    // target.
    glUniform2f(glGetUniformLocation(p, "preTexel"), 1.0f / visagrid::kEyeClones, 1.0f / visagrid::kMaxFaces);
    glActiveTexture(fx::Unit(fx::MainUnits::kEffect));
    glBindTexture(GL_TEXTURE_2D, atlas_.Get());
    glActiveTexture(fx::Unit(fx::MainUnits::kPre));
    glBindTexture(GL_TEXTURE_2D, table_.ColorTexture());
    glActiveTexture(fx::Unit(fx::MainUnits::kInput));
    glBindTexture(GL_TEXTURE_2D, source.Get());

    ovgl::RenderTarget out;
    out.Create(w, h, ovgl::TargetFormat::RGBA8);
    // Moving to a new target also takes the table off the framebuffer, so the main pass does not
    // sample a texture it is drawing into.
    glBindFramebuffer(GL_FRAMEBUFFER, out.Fbo());
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    quad_.Draw();
    Image result;
    result.width = w;
    result.height = h;
    result.rgba.resize(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glReadPixels starts at the bottom row, which is the row order Image uses, so no flip is
    // needed.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, result.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Back to straight colour, as a PNG would hold it.
    for (size_t i = 0; i < result.rgba.size(); i += 4) {
      // Alpha 0 gives black instead of a division by zero. Colour 100 at alpha 128 comes back as
      // (25500 + 64) / 128 = 199, so a round trip can lose a step. Colour above its alpha, such as
      // 130 at 128, would give 259 and is held at 255.
      const int a = result.rgba[i + 3];
      for (size_t c = 0; c < 3; ++c)
        result.rgba[i + c] = a ? static_cast<uint8_t>(std::min(255, (result.rgba[i + c] * 255 + a / 2) / a)) : 0;
    }
    return result;
  }

  // Values are stored row by row: clone c of face slot f starts at index (f * kEyeClones + c) * 4.
  std::vector<float> CloneTable() override {
    std::vector<float> table(visagrid::kEyeClones * visagrid::kMaxFaces * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, table_.Fbo());
    glReadPixels(0, 0, visagrid::kEyeClones, visagrid::kMaxFaces, GL_RGBA, GL_FLOAT, table.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return table;
  }

 private:
  // Makes p current and sends what both passes share. A parameter the linked program does not use
  // has location -1, which glUniform ignores, so the whole map can be sent to either program.
  void SetCommon(GLuint p, const Params& params, int w, int h, float time) {
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "resolution"), static_cast<float>(w), static_cast<float>(h));
    glUniform1f(glGetUniformLocation(p, "time"), time);
    glUniform2f(glGetUniformLocation(p, "maxUV"), 1.0f, 1.0f);
    glUniform1i(glGetUniformLocation(p, "inputTexture"), fx::MainUnits::kInput);
    for (const auto& q : params) {
      const GLint at = glGetUniformLocation(p, q.first.c_str());
      if (IsBool(q.first))
        glUniform1i(at, q.second != 0.0f);
      else
        glUniform1f(at, q.second);
    }
  }

  // Declared first so that it is destroyed last, after the GL objects below that live in it.
  std::unique_ptr<hostgl::Context> context_;
  ovgl::ProgramName main_, pre_;
  ovgl::FullscreenQuad quad_;
  ovgl::RenderTarget table_;
  ovgl::Texture atlas_;
};

}  // namespace

Image LoadImage(const std::string& path) {
  Image image;
  int channels = 0;
  // Puts the picture's bottom row first. The setting is global to this copy of stb_image and stays
  // on for later loads.
  stbi_set_flip_vertically_on_load(1);
  unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  // Returns a new empty Image, so a width or height written before the failure does not get out.
  if (!pixels) return Image{};
  image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
  stbi_image_free(pixels);
  return image;
}

// Current and target positions are set equal, so easing towards the targets moves nothing. Nose
// and mouth sit on the box's vertical centre line at 55% and 25% of its height: for a box from y =
// 0.3 to 0.8 that is 0.575 and 0.425, with y pointing up.
visagrid::FaceTrack MakeFace(std::array<float, 4> box, std::array<float, 4> eyes, int32_t id, float alpha) {
  visagrid::FaceTrack t;
  t.box = t.targetBox = box;
  t.eyes = t.eyesTarget = eyes;
  t.noseMouth = t.noseMouthTarget = {(box[0] + box[2]) / 2, (box[1] * 0.45f + box[3] * 0.55f),
                                     (box[0] + box[2]) / 2, (box[1] * 0.75f + box[3] * 0.25f)};
  t.alpha = alpha;
  t.confidence = 0.9f;
  t.age = 2.0f;
  t.id = id;
  return t;
}

// The caller owns the rig. When Init fails, the half-built rig is destroyed on return and only
// *error remains.
std::unique_ptr<LookRig> LookRig::Create(std::string* error) {
  auto rig = std::make_unique<Rig>();
  if (!rig->Init(error)) return nullptr;
  return rig;
}

}  // namespace looktest
