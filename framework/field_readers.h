// Which of the framework's fields an effect's source reads: the samplers
// themselves or any library function that reads one, directly or through
// another. The readers are found in the library text once, so a library
// function added later is covered without a list to keep. Pure text work.
#pragma once
#include <string>

namespace fx {

struct FieldReads {
  bool mask = false;     // maskField
  bool motion = false;   // motionField
  bool physics = false;  // physField
};

// Comments do not count; any other mention does (reading too much only
// costs time).
FieldReads FieldsReadBy(const std::string& effectSource);

}  // namespace fx
