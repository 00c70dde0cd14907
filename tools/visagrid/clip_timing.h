// How frames are timed in a clip, without FFmpeg's headers: the time base its
// timestamps count in and its nominal frame rate.
#pragma once
#include <cstdint>

namespace visagrid {

struct Ratio {
  int num = 0, den = 1;
};

struct ClipTiming {
  Ratio timeBase;   // seconds per timestamp tick
  Ratio frameRate;  // frames per second (the average for a variable-rate clip)
};

// A decoded frame's place in its clip.
struct FrameTime {
  int64_t pts = 0;       // in the clip's time base, the first frame at 0
  double seconds = 0.0;  // the same, in seconds
};

}  // namespace visagrid
