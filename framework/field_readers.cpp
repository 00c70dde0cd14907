/*
 * Finds out by plain text search which fields an effect needs. LibraryFunctions splits the shader
 * library into functions with the words each body uses, ReadersOf grows a set of names from one
 * sampler through those functions, and FieldsReadBy looks for any of these names in the effect's
 * source. The library results sit in function statics, so only the effect's text is scanned on
 * later calls.
 */
#include "framework/field_readers.h"

#include <cctype>
#include <set>
#include <utility>
#include <vector>

#include "framework/shader_texts.h"

namespace fx {
namespace {

using Names = std::set<std::string>;

bool IsIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Comments blanked: neither their braces nor their words count.
std::string CodeOnly(const std::string& text) {
  // Blanks replace characters one for one, so words on either side of a comment stay apart and
  // line breaks survive.
  std::string out = text;
  size_t i = 0;
  while (i < out.size()) {
    if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t end = out.find("*/", i + 2);
      // A block comment that is never closed runs to the end of the text.
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != '\n') out[i] = ' ';
    } else {
      ++i;
    }
  }
  return out;
}

// Digits count as word characters, so numbers land in the set too; they match no reader's name.
Names Identifiers(const std::string& text) {
  Names names;
  for (size_t i = 0; i < text.size();) {
    if (!IsIdentifierCharacter(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsIdentifierCharacter(text[end])) ++end;
    names.insert(text.substr(i, end - i));
    i = end;
  }
  return names;
}

bool NamesAny(const Names& names, const Names& readers) {
  for (const std::string& name : names)
    if (readers.count(name)) return true;
  return false;
}

// Each top-level function of the library: its name and the names its body uses.
std::vector<std::pair<std::string, Names>> LibraryFunctions() {
  const std::string code = CodeOnly(CommonLibraryText());
  std::vector<std::pair<std::string, Names>> functions;
  size_t headerStart = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    // At top level either character ends a declaration, so the next header begins behind it.
    if (code[i] == ';' || code[i] == '}') {
      headerStart = i + 1;
      continue;
    }
    if (code[i] != '{') continue;
    size_t depth = 1, end = i + 1;
    // Walks to the brace that closes the body, stepping over nested blocks; end stops one past it.
    for (; end < code.size() && depth > 0; ++end) depth += code[end] == '{' ? 1 : code[end] == '}' ? -1 : 0;
    const std::string header = code.substr(headerStart, i - headerStart);
    const size_t paren = header.find('(');
    if (paren != std::string::npos) {  // a function, not a struct
      size_t nameEnd = paren;
      while (nameEnd > 0 && std::isspace(static_cast<unsigned char>(header[nameEnd - 1]))) --nameEnd;
      size_t nameStart = nameEnd;
      while (nameStart > 0 && IsIdentifierCharacter(header[nameStart - 1])) --nameStart;
      // The words are taken from the opening brace on, so the function's own name and parameters
      // are not among them.
      functions.emplace_back(header.substr(nameStart, nameEnd - nameStart), Identifiers(code.substr(i, end - i)));
    }
    // The loop's ++i then lands on end, so inner braces are never taken for functions.
    i = end - 1;
    headerStart = end;
  }
  return functions;
}

// The sampler and every library function that reaches it.
Names ReadersOf(const char* sampler) {
  static const std::vector<std::pair<std::string, Names>> functions = LibraryFunctions();
  Names readers{sampler};
  // Repeats until a round adds nothing, so the order of the functions does not matter: if B calls
  // A, A reads the sampler and B is listed first, round one adds A, round two B, and round three
  // ends it.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [name, uses] : functions)
      if (!readers.count(name) && NamesAny(uses, readers)) grew = readers.insert(name).second;
  }
  return readers;
}

}  // namespace

FieldReads FieldsReadBy(const std::string& effectSource) {
  static const Names mask = ReadersOf("maskField"), motion = ReadersOf("motionField"),
                     physics = ReadersOf("physField");
  const Names names = Identifiers(CodeOnly(effectSource));
  FieldReads reads;
  reads.mask = NamesAny(names, mask);
  reads.motion = NamesAny(names, motion);
  reads.physics = NamesAny(names, physics);
  return reads;
}

}  // namespace fx
