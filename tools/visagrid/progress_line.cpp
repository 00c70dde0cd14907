/*
 * Keeps a status line on standard error by returning to the first column and writing over it.
 * Update limits its own rate with a steady clock and sets drawn_; Clear acts only while drawn_ is
 * set, so calling it again, as the destructor does, prints nothing.
 */
#include "tools/visagrid/progress_line.h"

#include <cstdio>

#include "platform/platform.h"

namespace visagrid {
namespace {
constexpr int64_t kRedrawNanoseconds = 100000000;
constexpr int kLineWidth = 64;
}  // namespace

ProgressLine::ProgressLine(int totalFrames, bool quiet)
    : total_(totalFrames), shown_(!quiet && totalFrames > 1 && platform::IsTerminal(stderr)),
      started_(platform::SteadyNanoseconds()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Update(int framesDone) {
  if (!shown_) return;
  const int64_t now = platform::SteadyNanoseconds();
  // The last frame passes despite the limit, so the full count is shown, and so does the first one
  // after a Clear.
  if (drawn_ && framesDone < total_ && now - lastDrawn_ < kRedrawNanoseconds) return;
  lastDrawn_ = now;
  const double seconds = static_cast<double>(now - started_) / 1e9;
  const double fps = seconds > 0.0 ? framesDone / seconds : 0.0;
  // 50 of 200 frames after 5 s give 10 fps and 15 s left.
  const double left = fps > 0.0 ? (total_ - framesDone) / fps : 0.0;
  // Carriage return and padding rather than terminal escapes: a Windows
  // console shows the same line.
  std::fprintf(stderr, "\rframe %d of %d, %.1f fps, %.0f s left%*s", framesDone, total_, fps, left, 12, "");
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace visagrid
