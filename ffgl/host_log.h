// The host's log: SetLogCallback stores the function, HostLog writes to it.
#pragma once
#include <string>

#include "ffgl/abi.h"

namespace ffglqs {
void SetHostLogCallback(ffgl::LogFn log);
// Sends one message to the host log; silently dropped when no host log is set.
void HostLog(const std::string& message);
}  // namespace ffglqs
