// Shader assembly: order of the pieces and the two rewriting rules.
#include "framework/shader_assembly.h"

#include <cctype>

#include "framework/shader_texts.h"

namespace fx {
namespace {

// Counting '.' as part of a name keeps a member such as .pow from passing as a call. The cast is
// needed because std::isalnum is undefined for negative char values.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// One renaming rule over the whole text.
std::string RenameCalls(const std::string& text, const std::string& name, const std::string& replacement) {
  std::string out;
  out.reserve(text.size() + 64);
  size_t copied = 0, at = text.find(name);
  while (at != std::string::npos) {
    const bool startsName = at == 0 || !IsNameCharacter(text[at - 1]);
    // Blanks are only looked past, not consumed: "pow (a, b)" becomes "fxPow (a, b)".
    size_t after = at + name.size();
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
    const bool isCall = after < text.size() && text[after] == '(';
    if (startsName && isCall) {
      out.append(text, copied, at - copied);
      out += replacement;
      copied = at + name.size();
      at = text.find(name, copied);
    } else {
      // A rejected hit advances by one character and leaves copied alone, so the skipped text goes
      // out with the next append.
      at = text.find(name, at + 1);
    }
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to) {
  // Without this test an empty from would be found at 0 and to put in front of the text.
  const size_t at = from.empty() ? std::string::npos : text.find(from);
  if (at == std::string::npos) return text;
  std::string out = text;
  out.replace(at, from.size(), to);
  return out;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  // An empty from matches everywhere without moving the search forward, so the loop would not end.
  if (from.empty()) return text;
  std::string out;
  size_t copied = 0, at = text.find(from);
  while (at != std::string::npos) {
    out.append(text, copied, at - copied);
    out += to;
    copied = at + from.size();
    at = text.find(from, copied);
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string RenameSafeMathCalls(const std::string& text) {
  // Order matters only for readability: no rule's name contains another's
  // replacement at a call position. inversesqrt keeps its name: its "sqrt"
  // follows a letter, so the sqrt rule never takes it.
  static const char* const kRules[][2] = {{"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"},
                                          {"sqrt", "fxSqrt"},             {"pow", "fxPow"},
                                          {"atan", "fxAtan"},             {"log2", "fxLog2"},
                                          {"log", "fxLog"}};
  // Each rule scans the result of the one before. The search is case-sensitive and needs '(' after
  // the name, so the log rule takes neither fxLog2( nor log2(.
  std::string out = text;
  for (const auto& rule : kRules) out = RenameCalls(out, rule[0], rule[1]);
  return out;
}

bool WantsGenericInertia(const std::string& effectSource) {
  return effectSource.find("bodyVel") == std::string::npos && effectSource.find("inertia") == std::string::npos;
}

std::string FrameworkHeader(const AssemblyFlags& flags) {
  // A flag that is off is still defined, as 0, so shader code has to test it with #if; #ifdef
  // would hold either way.
  auto define = [](const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); };
  return define("FX_GENERIC_INERTIA", flags.genericInertia) + define("FX_MAKE_3D", flags.make3D) +
         define("FX_MOTION_REVEAL", flags.motionReveal) + define("FX_BRAND", flags.brand) + MainDeclarationsText();
}

std::string AssembleMainText(const std::string& effectSource, const AssemblyFlags& flags) {
  // GLSL allows a single main, and the wrapper brings its own. The match is literal, so "void
  // main(void)" would not be renamed; i_uv is replaced even inside longer names, i_uv2 becoming
  // fxUV2.
  const std::string effect = ReplaceAll(ReplaceFirst(effectSource, "void main()", "void fxMainOstrel()"), "i_uv", "fxUV");
  const std::string renamed =
      RenameSafeMathCalls(CommonLibraryText() + "\n" + effect + "\n" + WrapperMainText());
  // The safe-math text joins after the renaming: its own calls of the built-ins must stay, or the
  // guarded functions would call themselves, which GLSL forbids.
  return FrameworkHeader(flags) + SafeMathText() + renamed;
}

std::string AssemblePreText(const std::string& effectSource) {
  const std::string effect = ReplaceFirst(effectSource, "void main()", "void fxUnusedMainOstrel()");
  const std::string renamed = RenameSafeMathCalls(CommonLibraryText() + "\n" + effect + "\n" + PreMainText());
  return "#define FX_PRE 1\n" + PreDeclarationsText() + SafeMathText() + renamed;
}

}  // namespace fx
