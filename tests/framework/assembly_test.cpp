// Shader assembly as text: the rewrite of the effect source, the safe-math
// renaming and its call rule, the order of the assembled pieces, the flags
// taken from the source, and the framework and brand parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brand/brand_setup.h"
#include "framework/field_readers.h"
#include "framework/shader_assembly.h"
#include "framework/shader_texts.h"
#include "test_effect.h"

namespace {

using fxtest::EffectConfig;
using fxtest::TestEffect;

// A built-in name is renamed only when it stands alone and a bracket follows, with at most spaces
// or tabs between. A letter, digit, underscore or dot just before the name blocks the rename,
// which keeps the sqrt inside inversesqrt and the member-like a.pow as they are.
TEST(ShaderAssembly, SafeMathRenamingTakesOnlyCalls) {
  struct Case {
    // Cases where in and out are equal are texts the renaming must leave alone.
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"pow(x, y)", "fxPow(x, y)"},
      {"pow (x, y)", "fxPow (x, y)"},
      {"normalize\t(v)", "fxNormalize\t(v)"},
      {"(pow(a,b)*sqrt(c))", "(fxPow(a,b)*fxSqrt(c))"},
      {"a.pow(x)", "a.pow(x)"},
      {"mypow(x)", "mypow(x)"},
      {"_pow(x)", "_pow(x)"},
      {"2pow(x)", "2pow(x)"},
      {"pow2(x)", "pow2(x)"},
      {"inversesqrt(x)", "inversesqrt(x)"},
      {"pow\n(x)", "pow\n(x)"},
      {"float pow;", "float pow;"},
      {"log2(x)+log(y)", "fxLog2(x)+fxLog(y)"},
      {"atan(y, x)+smoothstep(a, b, x)", "fxAtan(y, x)+fxSmoothstep(a, b, x)"},
      {"fxSmoothstep(a, b, x)", "fxSmoothstep(a, b, x)"},  // already safe: not renamed twice
      {"pow", "pow"},
  };
  for (const auto& c : cases) EXPECT_EQ(fx::RenameSafeMathCalls(c.in), c.out) << c.in;
}

// The main text and the pre text come from the same source but are rewritten differently: both
// rename the first main and the safe-math calls, while only the main text swaps i_uv for fxUV.
TEST(ShaderAssembly, EffectSourceIsRewrittenOnlyWhereTheRulesSay) {
  // xi_uvy is there to show that i_uv is replaced as plain text, even inside a longer identifier:
  // x + i_uv + y becomes x + fxUV + y. The second main sits in a comment, to show that the rename
  // stops after the first.
  const std::string source =
      "vec2 xi_uvy;\n"
      "void main()\n{\n  fragColor = texture(inputTexture, i_uv) * pow (2.0, 1.0);\n}\n"
      "// void main() again\n";
  // Unlike a default config, this one also produces a pre text, which the second half of the test
  // needs.
  TestEffect effect(EffectConfig{source, true, 6, 2, false, true});
  const std::string& text = effect.MainText();
  EXPECT_NE(text.find("vec2 xfxUVy;"), std::string::npos);
  EXPECT_NE(text.find("void fxMainOstrel()\n{\n  fragColor = texture(inputTexture, fxUV) * fxPow (2.0, 1.0);"),
            std::string::npos);
  EXPECT_NE(text.find("// void main() again"), std::string::npos);  // only the first main is renamed
  // "vec2 uv0 = " is 11 characters long, so the right side is the position of i_uv in the
  // wrapper's own line. Equality means that no i_uv occurs between the start of the effect's main
  // and that line.
  EXPECT_EQ(text.find("i_uv", text.find("void fxMainOstrel()")), text.find("vec2 uv0 = i_uv / maxUV;") + 11)
      << "the effect must read fxUV; only the wrapper keeps i_uv";

  const std::string& pre = effect.PreText();
  // rfind with position 0 can match only at the very start, so comparing it with 0 is a
  // starts-with test. The tests below use the same idiom.
  EXPECT_EQ(pre.rfind("#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n", 0), 0u);
  // The pre text holds the effect's main under another name and with i_uv intact, so its helper
  // functions stay available while fxPre is what gets called.
  EXPECT_NE(pre.find("void fxUnusedMainOstrel()\n{\n  fragColor = texture(inputTexture, i_uv) * fxPow (2.0, 1.0);"),
            std::string::npos);
  // The identifier that became xfxUVy in the main text is unchanged here, which shows that the
  // coordinate swap was not applied to the pre text.
  EXPECT_NE(pre.find("vec2 xi_uvy;"), std::string::npos);
  EXPECT_NE(pre.find("fragColor = clamp(fxPre(i_uv / maxUV), vec4(-65000.0), vec4(65000.0));"), std::string::npos);
}

TEST(ShaderAssembly, PiecesComeInOrderAndTheSafeMathBlockIsUntouched) {
  TestEffect effect(EffectConfig{});
  const std::string& text = effect.MainText();
  const std::string header =
      "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"
      "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
      "uniform float fxInertiaPre;\nuniform float fxClampAsDebris;\n";
  ASSERT_EQ(text.rfind(header, 0), 0u);
  // The block must follow the header directly and letter for letter. Were it renamed like the
  // rest, the pow inside fxPow would turn into a call of fxPow itself, and GLSL does not allow
  // recursion.
  EXPECT_EQ(text.find(fx::SafeMathText()), header.size());
  // The block still calls the bare built-in, with the base held at 1e-30 or more: x = 0 or x = -2
  // both give pow(1e-30, y), away from the bases for which GLSL leaves pow undefined.
  EXPECT_NE(fx::SafeMathText().find("return pow(max(x, 1e-30), y);"), std::string::npos);

  // The library opens with its banner and holds every function in order,
  // with the end-of-common marker right after over().
  const size_t library = text.find("OstrelFX common");
  ASSERT_NE(library, std::string::npos);
  // The banner must lie behind the whole safe-math block, because the library calls the functions
  // defined there and GLSL needs them declared first.
  EXPECT_GT(library, header.size() + fx::SafeMathText().size() - 1);
  const std::vector<std::string> functions = {
      "motionAt(", "bodyVel(", "inertiaD(", "echoAt(", "stateAt(", "stateCell(", "preAt(", "preCell(", "ASPECT(",
      "PX(", "toP(", "toUV(", "rot2(", "hash11(", "hash21(", "hash22(", "hash32(", "vnoise(", "snoise(", "fbm2(",
      "fbm3(", "luma(", "srcPM(", "srcRGB(", "maskAt(", "field(", "vol3D(", "vol3DPM(", "fieldGrad(", "grad4(",
      "hex(", "outPM(", "safePM(", "over(", "end of OstrelFX common", "bodyVelP(", "inertiaP(", "rimTube3(",
      "make3DPM(", "hudOver(", "brandW(", "brandInk(", "brandText(", "brandHasLogo(", "brandWithText(",
      "brandLogoAsp(", "brandLogoPML(", "brandLogoLod(", "brandLogoPM(", "brandLogoAt(", "brandLogoGap(",
      "brandLogoBeside(", "brandLogoAfter(", "brandL(", "brandR(", "brandC(", "brandLB(", "brandRB(",
      "brandScreen(", "void fxMainOstrel()", "void main()"};
  // Each search starts one character past the previous hit, so a name that occurs only earlier in
  // the text fails just like one that is absent.
  size_t at = library;
  for (const auto& name : functions) {
    const size_t next = text.find(name, at);
    ASSERT_NE(next, std::string::npos) << name << " missing or out of order";
    at = next + 1;
  }
  // Library and wrapper are renamed: no bare built-in call survives after the safe block.
  const std::string renamed = text.substr(header.size() + fx::SafeMathText().size());
  // A second renaming changes nothing once no bare call is left, because names that already carry
  // the fx prefix do not match the rule. One forgotten call would make the two texts differ.
  EXPECT_EQ(renamed, fx::RenameSafeMathCalls(renamed));
  EXPECT_NE(renamed.find("fxSmoothstep(0.0015, 0.005, dl)"), std::string::npos);
  EXPECT_EQ(renamed.find(" smoothstep("), std::string::npos);
}

// The flags are read from the defines that open the main text, then compared with the parameters
// the effect really has, so that shader and parameter list cannot drift apart.
TEST(ShaderAssembly, FlagsFollowTheSourceAndTheParameters) {
  struct Case {
    const char* name;
    EffectConfig config;
    const char* defines;
  };
  EffectConfig inertiaComment;
  // The word inertia switches the generic inertia off even from a comment. FieldsReadBy, tested
  // further down, does not count such a mention as a read.
  inertiaComment.source = std::string(fxtest::kPassThrough) + "// lags like inertia\n";
  inertiaComment.brand = true;
  EffectConfig bodyVelocity;
  // The source never says inertia here; the bodyVel call alone is enough to clear the generic
  // inertia flag.
  bodyVelocity.source = std::string(fxtest::kPassThrough) + "vec2 v() { return bodyVel(vec2(0.5)); }\n";
  bodyVelocity.studio3D = false;
  EffectConfig ownMotion;
  // An effect that brings its own Motion_Sens gets no framework motion at all: the flag is 0, and
  // Motion_Mode and Motion_Decay are missing too.
  ownMotion.ownRanges = {"Motion_Sens"};
  EffectConfig otherOwn;
  // Motion_Sens is a prefix of this name, so the case fails if own parameters are matched by
  // prefix instead of by whole name.
  otherOwn.ownRanges = {"Motion_Sensitivity"};
  const Case cases[] = {
      {"inertia in a comment, branded", inertiaComment,
       "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 1\n"},
      {"bodyVel, no Studio 3D", bodyVelocity,
       "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
      {"own Motion_Sens", ownMotion,
       "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n"},
      {"a longer own name", otherOwn,
       "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestEffect effect(c.config);
    EXPECT_EQ(effect.MainText().rfind(c.defines, 0), 0u);
    const bool motion = effect.MotionFlag();
    EXPECT_EQ(effect.FindParam("Motion_Mode") != nullptr, motion);
    EXPECT_EQ(effect.FindParam("Motion_Decay") != nullptr, motion);
    EXPECT_EQ(effect.FindParam("Studio_3D") != nullptr, c.config.studio3D);
  }
}

TEST(ShaderAssembly, FrameworkParametersInTableOrder) {
  // The min and max are compared only for ranges and the options only for option parameters; for
  // an option, value is the index of the default element.
  struct Expected {
    const char* name;
    const char* display;
    bool option;
    float min, max, value;
    std::vector<std::string> options;
  };
  const std::vector<Expected> table = {
      {"Motion_Mode", "Motion Mode", true, 0, 1, 0, {"No Motion", "Motion"}},
      {"Motion", "Motion", false, 0, 1, 1.f, {}},
      {"Motion_Sens", "Motion Sens", false, 0, 1, 0.6f, {}},
      {"Motion_Decay", "Motion Decay", false, 0, 0.99f, 0.92f, {}},
      {"Studio_3D", "Studio 3D", false, 0, 1, 0.f, {}},
      {"Debris", "Debris", false, 0, 1, 0.35f, {}},
      {"Collide", "Collide", false, 0, 1, 1.f, {}},
      {"Ground", "Ground", false, 0, 1, 1.f, {}},
      {"Material", "Material", true, 0, 11, 0,
       {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
        "Sand Dust", "Digital"}},
      {"Edge_Smooth", "Edge Smooth", false, 0, 1, 0.8f, {}},
      {"Inertia", "Inertia", false, 0, 2, 1.f, {}},
      {"Scope", "Scope", true, 0, 1, 0, {"Full Frame", "Person"}},
      {"Mask_Source", "Mask Source", true, 0, 1, 0, {"Alpha (OstrelAlpha)", "Luma Key"}},
      {"Luma_Key", "Luma Key", false, 0, 1, 0.12f, {}},
      {"Render_Scale", "Render Scale", true, 0, 3, 0, {"Auto", "Full", "75%", "50%"}},
  };
  EffectConfig config;
  config.ownRanges = {"Own_Amount"};
  config.brand = true;
  TestEffect effect(config);
  // One parameter of the effect itself, six for the logo and fifteen from the framework, in that
  // order. FFGL hosts address parameters by index, so a change of order matters as much as a
  // missing entry.
  ASSERT_EQ(effect.ParamCount(), 1u + 6u + 15u);
  EXPECT_EQ(effect.ParamAt(0)->DisplayName(), "Own Amount");
  const char* logo[] = {"Logo", "Logo_Place", "Logo_Size", "Logo_X", "Logo_Y", "Logo_Opacity"};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(effect.ParamAt(1 + i)->Name(), logo[i]);
    EXPECT_EQ(effect.ParamAt(1 + i)->Group(), "Logo");
  }
  for (size_t i = 0; i < table.size(); ++i) {
    // The framework block starts behind the 1 + 6 parameters before it: table row 0 is parameter 7
    // and row 14 is parameter 21.
    const ffglqs::Param* p = effect.ParamAt(static_cast<uint32_t>(7 + i));
    const Expected& e = table[i];
    SCOPED_TRACE(e.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(), e.name);
    EXPECT_EQ(p->DisplayName(), e.display);
    EXPECT_EQ(p->Kind(), e.option ? ffglqs::ParamKind::Option : ffglqs::ParamKind::Range);
    EXPECT_FLOAT_EQ(p->DefaultFloat(), e.value);
    if (e.option) {
      ASSERT_EQ(p->Elements().size(), e.options.size());
      for (size_t k = 0; k < e.options.size(); ++k) EXPECT_EQ(p->Elements()[k].name, e.options[k]);
    } else {
      EXPECT_FLOAT_EQ(p->Min(), e.min);
      EXPECT_FLOAT_EQ(p->Max(), e.max);
    }
  }
}

// Preset 2 gives Full Frame with Alpha, 1 gives Person with Luma Key, and 0 gives Person with
// Alpha. The unknown preset 7 ends up with the same defaults as 0.
TEST(ShaderAssembly, ScopePresetsAndAutoMaterialClamp) {
  struct Case {
    int preset;
    float scope, source;
  };
  for (const Case& c : {Case{2, 0, 0}, Case{1, 1, 1}, Case{0, 1, 0}, Case{7, 1, 0}}) {
    EffectConfig config;
    config.scopePreset = c.preset;
    TestEffect effect(config);
    EXPECT_EQ(effect.FindParam("Scope")->DefaultFloat(), c.scope) << c.preset;
    EXPECT_EQ(effect.FindParam("Mask_Source")->DefaultFloat(), c.source) << c.preset;
  }
  // Auto material is a row number, not a Material option value. The twelve options less None and
  // Auto leave rows 0 to 9, so 12 is stored as 9 and -3 as 0.
  for (const auto& [given, stored] : {std::pair{-3, 0}, {12, 9}, {6, 6}, {0, 0}, {9, 9}}) {
    EffectConfig config;
    config.autoMaterial = given;
    EXPECT_EQ(TestEffect(config).AutoMaterial(), stored) << given;
  }
}

TEST(ShaderAssembly, PluginWithoutParametersGetsMotionAndNoPreTextUnlessEnabled) {
  TestEffect effect(EffectConfig{});
  EXPECT_TRUE(effect.MotionFlag());
  // With no parameters of its own and no logo, the framework's first parameter moves up to index
  // 0.
  EXPECT_EQ(effect.ParamAt(0)->Name(), "Motion_Mode");
  EXPECT_TRUE(effect.PreText().empty());
  // A source without main() is assembled without the rename (and then has two mains).
  EffectConfig noMain;
  noMain.source = "vec4 helper() { return vec4(i_uv, 0.0, 1.0); }\n";
  TestEffect broken(noMain);
  // The first occurrence of the name is the wrapper's indented call, two spaces in, so no
  // definition of fxMainOstrel stands before it.
  EXPECT_EQ(broken.MainText().find("fxMainOstrel()"), broken.MainText().find("  fxMainOstrel();") + 2);
}

TEST(BrandSetup, LogoParametersAndExistingNamesAreKept) {
  EffectConfig config;
  config.brand = true;
  TestEffect effect(config);
  EXPECT_TRUE(effect.BrandFlag());
  const ffglqs::Param* logo = effect.FindParam("Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Kind(), ffglqs::ParamKind::File);
  // The vector comparison checks the order of the extensions as well as their presence.
  EXPECT_EQ(logo->Extensions(), (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
  const ffglqs::Param* place = effect.FindParam("Logo_Place");
  ASSERT_EQ(place->Elements().size(), 7u);
  EXPECT_EQ(place->Elements()[6].name, "Center");
  EXPECT_EQ(place->DefaultFloat(), 1.f);
  EXPECT_EQ(effect.FindParam("Logo_Size")->Min(), 0.1f);
  EXPECT_EQ(effect.FindParam("Logo_Size")->Max(), 4.f);
  EXPECT_EQ(effect.FindParam("Logo_X")->Min(), -0.5f);
  EXPECT_EQ(effect.FindParam("Logo_Opacity")->DefaultFloat(), 1.f);
  // The logo parameters come without a Font; that one is added only on request, as the next tests
  // do.
  EXPECT_EQ(effect.FindParam("Font"), nullptr);

  TestEffect plain(EffectConfig{});
  EXPECT_FALSE(plain.BrandFlag());
  EXPECT_EQ(plain.FindParam("Logo"), nullptr);
}

// AddBrandParameters goes by name: a parameter that exists keeps its default and elements, and
// only the missing ones are appended.
TEST(BrandSetup, ExistingTextAndFontAreNotAddedTwice) {
  ffglqs::Effect existing;
  existing.AddTextParam("Brand_Text", "mine");
  existing.AddOptionParam("Font", {"Mine"}, 0);
  bool asked = false;
  // Placement 9 and font index 5 are out of range on purpose. The callback records whether the
  // font list was requested, which should not happen while Font exists.
  brand::AddBrandParameters(existing, {"Brand_Text", "default", true, 9, 5}, [&] {
    asked = true;
    return std::vector<std::string>{"Sans", "Serif"};
  });
  EXPECT_FALSE(asked) << "the font list is built only for a Font parameter that will be added";
  // The two existing parameters plus the six logo ones; a second Brand_Text or Font would raise
  // the count.
  ASSERT_EQ(existing.ParamCount(), 2u + 6u);
  EXPECT_EQ(existing.FindParam("Brand_Text")->DefaultText(), "mine");
  EXPECT_EQ(existing.FindParam("Font")->Elements().size(), 1u);
  EXPECT_EQ(existing.FindParam("Logo_Place")->DefaultFloat(), 6.f);  // placement clamped to Center

  // On an effect without parameters the order is text, font, logo. Font index 5 against two names
  // is stored as 1, the last one.
  ffglqs::Effect fresh;
  brand::AddBrandParameters(fresh, {"Brand_Text", "hello", true, 2, 5},
                            [] { return std::vector<std::string>{"Sans", "Serif"}; });
  ASSERT_EQ(fresh.ParamCount(), 2u + 6u);
  EXPECT_EQ(fresh.ParamAt(0)->DefaultText(), "hello");
  EXPECT_EQ(fresh.ParamAt(1)->Name(), "Font");
  EXPECT_EQ(fresh.ParamAt(1)->DefaultFloat(), 1.f);  // font index clamped to the catalogue
  EXPECT_EQ(fresh.ParamAt(1)->Group(), "Text");
  EXPECT_EQ(fresh.ParamAt(2)->Name(), "Logo");
}

TEST(BrandSetup, FontParameterOffersTheFontCatalogue) {
  ffglqs::Effect effect;
  // Without a callback the names come from the font catalogue, so the element count is compared
  // with CatalogueFontNames instead of a fixed number.
  brand::AddBrandParameters(effect, {"", "", true, 1, 0});
  const ffglqs::Param* font = effect.FindParam("Font");
  ASSERT_NE(font, nullptr);
  const std::vector<std::string> names = brand::CatalogueFontNames();
  ASSERT_EQ(font->Elements().size(), names.size());
  EXPECT_EQ(font->Elements()[0].name, "Built-in Pixel");
  EXPECT_EQ(font->Group(), "");  // no brand text: no "Text" group
  // No text parameter was added in front, so Font is the first one.
  EXPECT_EQ(effect.ParamAt(0), font);
}

}  // namespace

namespace {
// The physics passes run only for effects that read their field: an effect
// that merely mentions inertia in a comment (as the Face looks do) does not.
TEST(ShaderAssembly, PhysicsFieldReadersAreCallsOrTheSampler) {
  // A read is a call of a library function that uses the field, or the sampler's own name. The
  // identifier inertiaLike shows that merely starting with the word is not enough.
  const struct {
    const char* source;
    bool reads;
  } cases[] = {{"void main() { fragColor = vec4(0.0); } // no inertia sway", false},
               {"void main() { vec2 v = bodyVel(uv0); }", true},
               {"void main() { vec2 d = inertiaP(uv0); }", true},
               {"void main() { vec4 p = texture(physField, uv0); }", true},
               {"void main() { float inertiaLike = 1.0; }", false}};
  for (const auto& c : cases) EXPECT_EQ(fx::FieldsReadBy(c.source).physics, c.reads) << c.source;
}
}  // namespace

namespace {
// Each field stage runs only when something reads it, so an effect that
// reaches a field through library functions, however deep, must count as a
// reader; comments do not.
TEST(ShaderAssembly, FieldReadersFollowTheLibrary) {
  // The sources call library functions without containing their bodies, so the answer depends on
  // what those functions read in turn: make3DPM needs both mask and physics, srcPM none of the
  // three.
  const struct {
    const char* source;
    bool mask, motion, physics;
  } cases[] = {{"void main() { fragColor = srcPM(uv0); } // the mask field, motion, bodyVel", false, false, false},
               {"void main() { float b = field (uv0).b; }", true, false, false},
               {"void main() { fragColor = vol3DPM(srcPM(uv0), uv0, 1.0); }", true, false, false},
               {"void main() { vec2 g = fieldGrad(uv0, 2); }", true, false, false},
               {"void main() { float m = motionAt(uv0).r; }", false, true, false},
               {"void main() { vec2 v = bodyVelP(uv0); }", false, false, true},
               {"void main() { fragColor = make3DPM(srcPM(uv0), uv0, 1.0, 1.0, 1.0); }", true, false, true},
               {"void main() { float fieldLike = 1.0; }", false, false, false}};
  for (const auto& c : cases) {
    const fx::FieldReads reads = fx::FieldsReadBy(c.source);
    // The three flags are checked separately, because a stage wrongly marked as read costs a pass,
    // while one wrongly left out gives the effect a field that was not computed.
    EXPECT_EQ(reads.mask, c.mask) << c.source;
    EXPECT_EQ(reads.motion, c.motion) << c.source;
    EXPECT_EQ(reads.physics, c.physics) << c.source;
  }
}
}  // namespace
