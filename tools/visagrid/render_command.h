// `visagrid render PLUGIN --input PATH [--output PATH] [--size WxH]
// [--frames N] [--fps F] [--set NAME=VALUE]... [--instances K] [--pot]
// [--json] [--no-check-state] [--codec NAME] [--quality Q]`: drives K
// instances frame by frame as a host with K layers would, and writes the first
// one's output as a PNG, a folder of PNGs or (Linux) a video clip. A clip
// input sets the host's time from its timestamps.
#pragma once

namespace visagrid {

int RunRenderCommand(int argc, char** argv);  // argv[0] is "render"

}  // namespace visagrid
