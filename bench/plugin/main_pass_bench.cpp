// What each piece of the face effect's general main pass costs with no face in the
// picture, at 1280 x 720 and every parameter at its default: the shipped
// program against copies with one piece cut out (the framework's tail, the
// safe maths, the preamble, the looks, the face loop), each drawn in turn in
// one run and printed as a ratio to a pass-through drawn the same way.
// Cut programs draw wrong pictures on purpose: they only say where the time goes.
// The last rows draw with Studio 3D on: the general program against the
// default look's program with Studio 3D compiled in.
// Prints "init-synchronous <programs> <ms>" (the effect's GL initialisation
// with every variant linked before it returns), "init <programs> <ms>" (the
// same as the effect does it: the variants in the background where the
// driver can), "init-linked <background 0/1> <ms>" (until the last variant
// is linked), then a
// "compile<TAB>program<TAB>link ms<TAB>first draw ms" line for the general
// program and each look's own (without and with the screen logo code): the
// link is the GLSL front end, the first draw (16 x 16 pixels) is where
// llvmpipe generates the machine code; then one Markdown table row per
// piece-by-piece program. With --frames: whole frames of the effect
// instead (capture, worker and tracker as in live use, no face in the
// picture), drawn with the programs for no face tracked and with the face-loop
// programs in turn, as ratios to a quick-start pass-through frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "framework/shader_assembly.h"
#include "gl/objects.h"
#include "plugin/core/looks.h"
#include "plugin/face.h"
#include "tools/glcontext/gl_context.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Variant {
  const char* name;
  std::string text;
  ovgl::ProgramName program;
  std::vector<double> ms;
  float studio3D = 0.f;  // the Studio_3D value it draws with
};

std::string Cut(std::string text, const std::string& from, const std::string& to) {
  const std::string out = fx::ReplaceFirst(text, from, to);
  if (out == text) std::fprintf(stderr, "cut not applied: %s\n", from.c_str());
  return out;
}

// The built-ins back in place of the guarded calls, after the guard block.
std::string PlainMaths(const std::string& text) {
  const std::string marker = "// ======================================================= OstrelFX common";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return text;
  std::string tail = text.substr(at);
  for (const char* name : {"Smoothstep", "Normalize", "Sqrt", "Pow", "Atan", "Log2", "Log"})
    tail = fx::ReplaceAll(tail, std::string("fx") + name + "(",
                          std::string(1, static_cast<char>(name[0] - 'A' + 'a')) + (name + 1) + "(");
  return text.substr(0, at) + tail;
}

const char* kDispatch =
    "    if (style == LOOK_FACE_CARD) res = lookCard(f);\n"
    "    else if (style == LOOK_MEASURE) res = lookMeasure(f);\n"
    "    else if (style == LOOK_MESH) res = lookMesh(f);\n"
    "    else if (style == LOOK_PANELS) res = lookPanels(f);\n"
    "    else if (style == LOOK_FEATURE_HACK) res = lookFeatureHack(f);\n"
    "    else if (style == LOOK_FLOWER_VEIL) res = lookFlowerVeil(f);\n"
    "    else if (style == LOOK_EYE_BAND) res = lookEyeBand(f);\n"
    "    else if (style == LOOK_CIRCUIT) res = lookCircuit(f);\n"
    "    else if (style == LOOK_EYE_CLONE) res = lookEyeClone(f);\n"
    "    else res = lookBox(f);\n";

class PassThrough : public ffglqs::Effect {
 public:
  PassThrough() { SetFragmentShader("void main() { fragColor = texture(inputTexture, i_uv); }\n"); }
};

int WholeFrames(visagrid::Face* face) {
  PassThrough pass;
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  if (pass.InitGL(viewport) != ffglqs::FF_SUCCESS) return 1;
  ovgl::Texture input = bench::PatternTexture(kWidth, kHeight);
  ovgl::RenderTarget target;
  target.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8);
  ffgl::TextureInfo info{kWidth, kHeight, kWidth, kHeight, input.Get()};
  ffgl::TextureInfo* list[1] = {&info};
  ffgl::ProcessOpenGLRecord record{1, list, target.Fbo()};
  std::vector<double> ms[3];
  double seconds = 0.0;
  for (int frame = 0; frame < 200; ++frame) {
    seconds += 1.0 / 60.0;
    // Each kind in turn within one round, so the neighbours' load falls on all three alike.
    for (int kind = 0; kind < 3; ++kind) {
      ffglqs::Plugin& effect = kind == 0 ? static_cast<ffglqs::Plugin&>(pass) : *face;
      face->UseNoFacePrograms(kind == 1);
      glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
      glViewport(0, 0, kWidth, kHeight);
      effect.SetHostTime(seconds);
      glFinish();
      const auto t0 = std::chrono::steady_clock::now();
      effect.ProcessOpenGL(&record);
      glFinish();
      if (frame >= 20)
        ms[kind].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  if (!face->Tracker().Tracks().empty()) std::fprintf(stderr, "a face was found in the pattern\n");
  const char* names[3] = {"pass-through frame", "frame with no face, programs for no face tracked",
                          "frame with no face, face-loop programs"};
  const double base = bench::Median(ms[0]);
  for (int kind = 0; kind < 3; ++kind)
    std::printf("| %s | %.2f | %.2f |\n", names[kind], bench::Median(ms[kind]), bench::Median(ms[kind]) / base);
  pass.DeInitGL();
  face->DeInitGL();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto context = bench::OpenGLContext();
  if (!context) return 1;
  const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
  auto msSince = [](std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  {
    // Every variant linked before InitGL returns; released again, so the
    // instance below links its own.
    visagrid::Face synchronous;
    synchronous.LinkVariantsInBackground(false);
    const auto t0 = std::chrono::steady_clock::now();
    if (synchronous.InitGL(viewport) != ffglqs::FF_SUCCESS) return 1;
    std::printf("init-synchronous %zu %.0f\n", synchronous.MainVariantCount(), msSince(t0));
    synchronous.DeInitGL();
  }
  visagrid::Face face;
  const auto init0 = std::chrono::steady_clock::now();
  if (face.InitGL(viewport) != ffglqs::FF_SUCCESS) {
    std::fprintf(stderr, "GL initialisation failed\n");
    return 1;
  }
  // The general program and one per Style (MESA_SHADER_CACHE_DISABLE=true
  // for a cold cache): the time the host waits, then, where the variants
  // link in the background, the time until the last one is linked.
  std::printf("init %zu %.0f\n", face.MainVariantCount(), msSince(init0));
  for (size_t i = 0; i < face.MainVariantCount(); ++i) face.MainVariantProgram(i);
  std::printf("init-linked %d %.0f\n", face.LinksInBackground() ? 1 : 0, msSince(init0));
  if (argc > 1 && std::string(argv[1]) == "--frames") return WholeFrames(&face);
  const std::string decl = face.StandardDeclarations();
  const std::string full = face.FragmentShaderText();
  const std::string noTail = Cut(Cut(Cut(full, "#define FX_MAKE_3D 1", "#define FX_MAKE_3D 0"),
                                     "#define FX_MOTION_REVEAL 1", "#define FX_MOTION_REVEAL 0"),
                                 "#define FX_BRAND 1", "#define FX_BRAND 0");
  std::vector<Variant> variants;
  auto add = [&](const char* name, std::string text) { variants.push_back({name, std::move(text), {}, {}}); };
  add("pass-through", "void main() { fragColor = texture(inputTexture, i_uv); }\n");
  add("general program: 11 looks, Studio 3D and motion reveal behind uniform tests", full);
  add("general without the Studio 3D code", Cut(full, "#define FX_MAKE_3D 1", "#define FX_MAKE_3D 0"));
  add("general without the motion reveal code", Cut(full, "#define FX_MOTION_REVEAL 1", "#define FX_MOTION_REVEAL 0"));
  add("general without the screen logo code", Cut(full, "#define FX_BRAND 1", "#define FX_BRAND 0"));
  add("general without those three (the tail)", noTail);
  add("no tail, built-ins for the safe maths", PlainMaths(noTail));
  add("no tail, the box look only", Cut(noTail, kDispatch, "    res = lookBox(f);\n"));
  add("no tail, the box look only, no face loop",
      Cut(Cut(noTail, kDispatch, "    res = lookBox(f);\n"), "return min(faceCount, MAXF);", "return 0;"));
  const std::string boxOnly = Cut(noTail, kDispatch, "    res = lookBox(f);\n");
  add("no tail, the box look only, no label sampling",
      Cut(boxOnly, "ink = max(texture(labelTex, t).r, 0.6 * texture(labelTex, t + vec2(split, 0.0)).r);", "ink = 0.0;"));
  add("no tail, the box look only, no brand kit logo",
      Cut(Cut(boxOnly, "acc = over(brandLogoBeside(q, vec2(-(tw + 0.5 * lh) * 0.5, -lh * 0.5), lh) * a, acc);", ""),
          "acc = over(brandLogoBeside(P, l0, lh) * a, acc);", ""));
  add("no tail, the preamble only (no look)", Cut(noTail, kDispatch, "    res = f.s;\n"));
  add("no tail, every look, no preamble (the source only)",
      Cut(noTail, "    FacePixel f = facePreamble();\n", "    FacePixel f; f.s = srcPM(i_uv / maxUV);\n"));
  add("no tail, every look but Eye Clone",
      Cut(noTail, "    else if (style == LOOK_EYE_CLONE) res = lookEyeClone(f);\n", ""));
  // What the effect draws with: the program with the default look fixed.
  const std::string fixed =
      face.MainVariantText(static_cast<size_t>(visagrid::Face::MainVariantIndex(visagrid::kDefaultLook, false, false)));
  add("specialised: default look fixed, no tail (what draws by default)", fixed);
  add("specialised with the screen logo code (a screen placement)",
      face.MainVariantText(
          static_cast<size_t>(visagrid::Face::MainVariantIndex(visagrid::kDefaultLook, true, false))));
  add("specialised without the face loop", Cut(fixed, "return min(faceCount, MAXF);", "return 0;"));
  add("specialised without the final safePM guard", Cut(fixed, "    fragColor = safePM(res);", "    fragColor = res;"));
  auto noFace = [&face](bool screenLogo) {
    return face.MainVariantText(
        static_cast<size_t>(visagrid::Face::MainVariantIndex(visagrid::kDefaultLook, screenLogo, true)));
  };
  add("specialised for no face tracked (what draws while none is)", noFace(false));
  add("specialised for no face tracked, with the screen logo code", noFace(true));
  add("specialised, the preamble only", Cut(fixed, "    FacePixel f = facePreamble();\n", "    FacePixel f = facePreamble();\n    fragColor = f.s; return;\n"));
  // Studio 3D drawing (Studio_3D 1): the general program against the
  // default look's program with Studio 3D compiled in.
  const std::string fixed3D = face.MainVariantText(
      static_cast<size_t>(visagrid::Face::MainVariantIndex(visagrid::kDefaultLook, false, false, true)));
  add("Studio 3D 1: general program", full);
  variants.back().studio3D = 1.f;
  add("Studio 3D 1: specialised with Studio 3D (what draws)", fixed3D);
  variants.back().studio3D = 1.f;
  add("specialised with Studio 3D, Studio 3D 0", fixed3D);

  for (Variant& v : variants) {
    std::string log, stage;
    const auto t0 = std::chrono::steady_clock::now();
    v.program = ovgl::LinkProgram(ffglqs::Plugin::EffectVertexShader(), decl + v.text, &log, &stage);
    const double compileMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!v.program) {
      std::fprintf(stderr, "%s: %s failed: %s\n", v.name, stage.c_str(), log.c_str());
      return 1;
    }
    std::fprintf(stderr, "compiled %-36s %8.1f ms\n", v.name, compileMs);
  }

  ovgl::Texture input = bench::PatternTexture(kWidth, kHeight);
  ovgl::RenderTarget target;
  target.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8);
  glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
  glViewport(0, 0, kWidth, kHeight);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.Get());

  ffglqs::Param* studio3D = nullptr;
  for (uint32_t i = 0; i < face.ParamCount(); ++i)
    if (face.ParamAt(i)->Name() == "Studio_3D") studio3D = face.ParamAt(i);
  if (!studio3D) return 1;

  // The look programs as the effect builds them, each compiled again here.
  auto compileAndFirstDraw = [&](const std::string& name, const std::string& text) {
    std::string log, stage;
    const auto t0 = std::chrono::steady_clock::now();
    ovgl::ProgramName program = ovgl::LinkProgram(ffglqs::Plugin::EffectVertexShader(), decl + text, &log, &stage);
    const auto t1 = std::chrono::steady_clock::now();
    if (!program) {
      std::fprintf(stderr, "%s: %s failed: %s\n", name.c_str(), stage.c_str(), log.c_str());
      return false;
    }
    glViewport(0, 0, 16, 16);
    bench::UseMainProgram(face, program.Get(), kWidth, kHeight);
    face.Quad().Draw();
    glFinish();
    const auto t2 = std::chrono::steady_clock::now();
    glViewport(0, 0, kWidth, kHeight);
    std::printf("compile\t%s\t%.1f\t%.1f\n", name.c_str(), std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count());
    return true;
  };
  if (!compileAndFirstDraw("general program", full)) return 1;
  for (bool screenLogo : {false, true})
    for (int look = 0; look < visagrid::kLookCount; ++look)
      if (!compileAndFirstDraw(std::string(visagrid::kLooks[look].name) + (screenLogo ? ", screen logo" : ""),
                               face.MainVariantText(static_cast<size_t>(visagrid::Face::MainVariantIndex(look, screenLogo, false)))))
        return 1;
  std::fflush(stdout);

  const int rounds = 15;
  for (int r = 0; r < rounds + 2; ++r)
    for (Variant& v : variants) {
      const GLuint p = v.program.Get();
      studio3D->SetFloat(v.studio3D);
      bench::UseMainProgram(face, p, kWidth, kHeight);
      glFinish();
      const auto t0 = std::chrono::steady_clock::now();
      face.Quad().Draw();
      glFinish();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (r >= 2) v.ms.push_back(ms);
    }
  auto median = [](std::vector<double> x) {
    std::sort(x.begin(), x.end());
    return x[x.size() / 2];
  };
  const double pass = median(variants[0].ms);
  // Markdown rows: what was cut, ms, ratio to the pass-through.
  for (Variant& v : variants) std::printf("| %s | %.2f | %.2f |\n", v.name, median(v.ms), median(v.ms) / pass);
  face.DeInitGL();
  return 0;
}
