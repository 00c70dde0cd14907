// Font names as a host's option menu can show them. Names come from the
// naming tables of whatever files sit in a font folder, so they may hold
// control characters or run to thousands of characters; the catalogue hands
// the host valid UTF-8 without control characters, at most 64 characters a
// name, every name still distinct. Pure functions, no state.
#pragma once
#include <cstddef>
#include <string>

#include "labels/font_catalogue.h"

namespace labels {

inline constexpr size_t kMaxNameCharacters = 64;

// Valid UTF-8 in, valid UTF-8 out: every run of control characters (C0,
// DEL, C1, the line and paragraph separators) becomes one space, and spaces
// at either end are dropped.
std::string WithoutControlCharacters(const std::string& utf8);

// Characters (code points) of valid UTF-8 text.
size_t CharacterCount(const std::string& utf8);

// The name as it is when it has at most maxCharacters characters; otherwise
// its first characters, an ellipsis and the suffix, maxCharacters in all.
std::string ShortenedName(const std::string& utf8, size_t maxCharacters, const std::string& suffix);

// Cuts every name of the catalogue longer than kMaxNameCharacters; a cut
// name that would equal another name of the catalogue is numbered (" 2",
// " 3", ...) after its ellipsis until it is unique.
void ShortenLongNames(FontCatalogue* catalogue);

}  // namespace labels
