// One GL 4.1 core context for the whole test program, made on first use and
// kept to the end, for rigs whose GL objects live in statics.
#pragma once
#include <string>

namespace testsupport {

// Creates the context once; false (with why) when there is none.
bool EnsureContext(std::string* error);

}  // namespace testsupport
