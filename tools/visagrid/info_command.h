// `visagrid info PLUGIN [--json]`: identity and the parameter table as a
// host shows it.
#pragma once

namespace visagrid {

int RunInfoCommand(int argc, char** argv);  // argv[0] is "info"

}  // namespace visagrid
