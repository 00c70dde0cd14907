// `visagrid render PLUGIN --input PATH [--output PATH] [--size WxH]
// [--frames N] [--fps F] [--set NAME=VALUE]... [--instances K] [--pot]
// [--json] [--no-check-state]`: drives K instances frame by frame as a host
// with K layers would, and writes the first one's output as PNG.
#pragma once

namespace visagrid {

int RunRenderCommand(int argc, char** argv);  // argv[0] is "render"

}  // namespace visagrid
