// `visagrid soak PLUGIN --input PATH... [--frames N] [--size WxH]
// [--instances K] [--release-every N] [--resize-every N] [--scene-frames N]
// [--warmup N] [--max-growth-mb M] [--json]`: a long show. K layers play a sequence cut
// from the input pictures and panned across the frame so faces walk in and
// out; every frame changes parameters, every release period all instances
// are de-instantiated and made again, every resize period the layers change
// size. Prints the slowest render calls against a host pass-through of the
// same frame, and resident memory after warm-up (the first release after a
// quarter of the frames, a turn through every font and the first resize,
// unless given) and at the end; fails when memory grew
// by more than the allowed amount, a call failed or the GL state was left
// dirty.
#pragma once

namespace visagrid {

int RunSoakCommand(int argc, char** argv);  // argv[0] is "soak"

}  // namespace visagrid
