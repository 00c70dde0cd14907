// The host log a plug-in writes to through SetLogCallback: each message goes
// to stderr as "plugin log: <text>" and is kept for the render report.
// Process-wide, like a host's log window; not thread-safe beyond what a
// plug-in logging from its render thread needs (a mutex guards the list).
#pragma once
#include <string>
#include <vector>

#include "tools/visagrid/plugin_library.h"

namespace visagrid {

// Hands our log function to the module if it exports SetLogCallback.
void InstallHostLog(const PluginLibrary& library);

// Every message received so far, in order.
std::vector<std::string> HostLogMessages();

}  // namespace visagrid
