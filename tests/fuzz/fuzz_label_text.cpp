// libFuzzer target: the UTF-8 decoder of the labels and the Names parser on
// arbitrary text. The decoder is lenient by design (no replacement
// characters): every byte is consumed by exactly one code point of at most
// 21 bits. Parsed names must be non-empty pieces of the input without
// separators.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "labels/text_layout.h"
#include "plugin/core/label_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<uint32_t> decoded = labels::DecodeUtf8(text);
  if (decoded.size() > size || decoded.size() * 4 < size) std::abort();
  for (uint32_t c : decoded)
    if (c > 0x1FFFFF) std::abort();
  size_t total = 0;
  for (const std::string& name : visagrid::ParseNames(text)) {
    if (name.empty() || name.find_first_of(",|\n") != std::string::npos) std::abort();
    total += name.size();
  }
  if (total > size) std::abort();
  return 0;
}
