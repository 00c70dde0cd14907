// libFuzzer target: the naming-table reader and display names.
#include <cstddef>
#include <cstdint>

#include "labels/font_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  labels::FontNames names = labels::ReadNamingTable(data, size);
  std::string display = labels::DisplayName(names);
  // Each UTF-16 unit becomes at most 3 bytes, each Mac byte one.
  if (names.family.size() > 3 * size || names.style.size() > 3 * size) __builtin_trap();
  (void)display;
  return 0;
}
