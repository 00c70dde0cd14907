// One look-up of the logo, done on the logo worker so that no frame waits
// for a file: the search of the per-user folders (for an empty Logo value),
// the stat that gives the file's signature and, when that differs from what
// the instance shows, the read and decode. The render thread posts it and
// polls Done each frame; the GL upload stays on the render thread.
//
// Threads: Run on the logo worker; everything else on the render thread.
// Done (an acquire of the worker's release) makes Result safe to read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "brand/assets/logo_image.h"
#include "platform/background_queue.h"

namespace brand {

struct LogoLookup {
  std::string path;       // "" when no file was found
  int64_t signature = 0;  // LogoSignature of path
  bool changed = false;   // nothing shown, or path or signature differ; image is the new picture
  // Shared with the look-ups of other instances that asked for the same
  // file version while this one was held: one decode for all of them.
  std::shared_ptr<const LogoImage> image;
};

class LogoRequest : public platform::QueuedJob {
 public:
  // value: the cleaned Logo value; shown: the instance holds an entry, for
  // shownPath and shownSignature.
  LogoRequest(std::string value, bool shown, std::string shownPath, int64_t shownSignature);

  void Run();
  LogoLookup& Result() { return result_; }

 private:
  const std::string value_;
  const bool shown_;
  const std::string shownPath_;
  const int64_t shownSignature_;
  LogoLookup result_;
};

// The process's logo worker (an instance holds a use of it).
platform::BackgroundQueue& LogoWorker();

// Queues the request on the logo worker; false when its queue is full.
bool PostLogoRequest(const std::shared_ptr<LogoRequest>& request);

}  // namespace brand
