// Progress of a long run on one line of the terminal that rewrites itself:
// frame k of n, frames per second and the time left. Silent when standard
// error is not a terminal or the run prints JSON, so logs and pipes get
// only the run's own lines.
#pragma once
#include <cstdint>

namespace visagrid {

class ProgressLine {
 public:
  ProgressLine(int totalFrames, bool quiet);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // After a frame: framesDone of the total are done. Redraws at most ten
  // times a second.
  void Update(int framesDone);
  // Wipes the line, so that another line can be printed in its place; the
  // next Update draws it again.
  void Clear();

 private:
  int total_;
  bool shown_;
  bool drawn_ = false;
  int64_t started_ = 0, lastDrawn_ = 0;
};

}  // namespace visagrid
