// Font names a host can show. See font_display_name.h.
#include "labels/font_display_name.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace labels {
namespace {

// Byte length of the UTF-8 sequence led by c (1 for a stray byte, so a walk
// always moves on).
size_t SequenceLength(unsigned char c) {
  // Tested from the highest lead byte down; a continuation byte, 0x80 to 0xBF, falls through to 1.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// The code point of the sequence at text[i..i+length).
uint32_t CodePoint(const std::string& text, size_t i, size_t length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (length == 1) return byte(0);
  // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. So C2 85 gives (2 << 6) | 5 = 0x85, a C1 control.
  uint32_t cp = byte(0) & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3Fu);
  return cp;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

void TrimSpaces(std::string* text) {
  const size_t first = text->find_first_not_of(' ');
  if (first == std::string::npos) {
    text->clear();
    return;
  }
  text->erase(text->find_last_not_of(' ') + 1);
  text->erase(0, first);
}

}  // namespace

std::string WithoutControlCharacters(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool inControls = false;
  for (size_t i = 0; i < utf8.size();) {
    // Cut to the bytes that are left, so a sequence broken off at the end is not read past the
    // string.
    const size_t length = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    if (IsControl(CodePoint(utf8, i, length))) {
      // Only controls join a run: "A\r\nB" becomes "A B", but "A \nB" keeps its own space and
      // gains another.
      if (!inControls) out.push_back(' ');
      inControls = true;
    } else {
      out.append(utf8, i, length);
      inControls = false;
    }
    i += length;
  }
  TrimSpaces(&out);
  return out;
}

size_t CharacterCount(const std::string& utf8) {
  size_t count = 0;
  for (size_t i = 0; i < utf8.size(); i += SequenceLength(static_cast<unsigned char>(utf8[i]))) ++count;
  return count;
}

std::string ShortenedName(const std::string& utf8, size_t maxCharacters, const std::string& suffix) {
  if (CharacterCount(utf8) <= maxCharacters) return utf8;
  static const std::string kEllipsis = "\xE2\x80\xA6";  // U+2026
  // One for the ellipsis plus the suffix. With a limit of 64 and suffix " 2" the tail is 3, so 61
  // characters of the name remain.
  const size_t tail = 1 + CharacterCount(suffix);
  const size_t keep = maxCharacters > tail ? maxCharacters - tail : 0;
  size_t end = 0;
  for (size_t n = 0; n < keep && end < utf8.size(); ++n)
    end += SequenceLength(static_cast<unsigned char>(utf8[end]));
  // end can pass the string's end when the last sequence is incomplete, hence the min.
  std::string out = utf8.substr(0, std::min(end, utf8.size()));
  // No space before the ellipsis: "Long Name…", not "Long Name …".
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + kEllipsis + suffix;
}

// Works in two passes: all names that fit are reserved first, so a cut name cannot take one that
// appears later in the list.
void ShortenLongNames(FontCatalogue* catalogue) {
  std::set<std::string> taken;
  for (const FontEntry& entry : *catalogue)
    if (CharacterCount(entry.name) <= kMaxNameCharacters) taken.insert(entry.name);
  for (FontEntry& entry : *catalogue) {
    if (CharacterCount(entry.name) <= kMaxNameCharacters) continue;
    // Ends because taken is finite and each n gives a different suffix. The first try has no
    // number; the next ones add " 2", " 3" and so on, with the kept part shrinking to make room.
    for (int n = 1;; ++n) {
      std::string name = ShortenedName(entry.name, kMaxNameCharacters, n == 1 ? "" : " " + std::to_string(n));
      if (taken.insert(name).second) {
        entry.name = std::move(name);
        break;
      }
    }
  }
}

}  // namespace labels
