// `visagrid show PLUGIN --input PATH... --logo FILE [--frames N] [--size WxH]
// [--warmup N] [--logo-size WxH] [--fonts N] [--perf-fifo FOLDER]`: the
// busiest show a VJ gives one layer, to find frames the render thread holds
// up. The pictures pan past as in the soak; the logo file (a large PNG made
// here) is saved again every 2.5 s, the Font option moves on every second
// (through the first N options, built-in faces first), and the Names change
// every frame with labels naming the faces. --perf-fifo turns the
// performance log on with perf.log a FIFO nobody reads, in FOLDER as the
// Documents folder (POSIX). Prints the median and worst render call and
// whole frame after the warm-up frames, worst / median frame, the slowest
// calls with the host thread's CPU time in each (work, against waiting or
// not being scheduled) and a host pass-through's median of the same run.
#pragma once

namespace visagrid {

int RunShowCommand(int argc, char** argv);  // argv[0] is "show"

}  // namespace visagrid
