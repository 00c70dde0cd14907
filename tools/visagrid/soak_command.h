// `visagrid soak PLUGIN --input PATH... [--frames N] [--size WxH]
// [--instances K] [--release-every N] [--resize-every N] [--scene-frames N]
// [--warmup N] [--sample-every N] [--max-growth-mb M] [--max-module-growth-kb K]
// [--leak-bytes-per-frame N] [--json]`: a long show. K layers play a sequence
// cut from the input pictures and panned across the frame so faces walk in
// and out; every frame changes parameters, every release period all
// instances are de-instantiated and made again, every resize period the
// layers change size. Prints the slowest render calls against a host
// pass-through of the same frame, and memory (soak_memory.h) at every
// release and every sample period in between; with the module's counting
// build also the module's own heap, its glyph and font-face caches apart.
// Fails when resident memory between shows, or the module's heap outside its
// caches between or during shows, grew after warm-up by more than allowed, a
// call failed or the GL state was left dirty. --leak-bytes-per-frame (test
// only) leaks that much in the counting build's heap every frame.
#pragma once

namespace visagrid {

int RunSoakCommand(int argc, char** argv);  // argv[0] is "soak"

}  // namespace visagrid
