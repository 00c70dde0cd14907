/*
 * Turns the argument list into a RenderOptions in one pass from left to right, so a repeated
 * single-valued option keeps its last value, while --set collects them all. Values are checked as
 * they are read, and the required arguments once the loop is done. Every rejection is a HostError,
 * most with the usage text attached, so a caller that gets a result has a plug-in (if it takes
 * one) and an input.
 */
#include "tools/visagrid/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/visagrid/ffgl_host.h"
#include "tools/visagrid/odd_host.h"

namespace visagrid {
namespace {

const char* kUsage =
    "usage: visagrid render PLUGIN --input PATH [--output PATH] [--size WxH] [--frames N] [--fps F]\n"
    "                       [--set NAME=VALUE]... [--instances K] [--pot] [--sync] [--json] [--no-check-state]\n"
    "                       [--odd-host CASE|each|all] [--codec NAME] [--quality Q]\n"
    "PATH: a picture, a folder of pictures"
#if VISAGRID_CLIPS
    " or a video clip (.mp4, .mkv, ...)"
#else
    " (video clips: Linux build only)"
#endif
    "; --output: a .png, a folder ending in /"
#if VISAGRID_CLIPS
    " or a video clip"
#endif
    ;

// Accepts a decimal number only when the whole text is used up and it lies within low and high,
// both included. "12x" fails on the leftover x, and an empty text because strtol consumes nothing.
long ParseInteger(const char* text, const char* option, long low, long high) {
  // strtol reports overflow through errno and does not reset it on success, so an old value would
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
    throw HostError(std::string(option) + " expects a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", got \"" + text + "\"\n" + kUsage);
  return value;
}

}  // namespace

RenderOptions ParseRenderOptions(int argc, char** argv, bool takesPlugin) {
  RenderOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on to the value, so the loop does not read it again as an option. The value is taken
    // as it is, even when it begins with a dash.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) throw HostError(arg + " needs a value\n" + kUsage);
      return argv[++i];
    };
    if (arg == "--input") {
      options.input = next();
    } else if (arg == "--output") {
      options.output = next();
    } else if (arg == "--size") {
      std::string size = next();
      // "640x360" splits at index 3 into 640 and 360. A missing half or a second x is left for
      // ParseInteger to reject.
      size_t x = size.find_first_of("xX");
      if (x == std::string::npos) throw HostError("--size expects WxH, got \"" + size + "\"");
      options.width = static_cast<int>(ParseInteger(size.substr(0, x).c_str(), "--size", 1, 16384));
      options.height = static_cast<int>(ParseInteger(size.substr(x + 1).c_str(), "--size", 1, 16384));
    } else if (arg == "--frames") {
      options.frames = static_cast<int>(ParseInteger(next(), "--frames", 1, 1000000));
      options.framesGiven = true;
    } else if (arg == "--fps") {
      const char* text = next();
      char* end = nullptr;
      options.fps = std::strtod(text, &end);
      // Written as a negated range so that "nan", which strtod accepts, fails too: every
      // comparison with it is false.
      if (end == text || *end != '\0' || !(options.fps > 0.0 && options.fps <= 10000.0))
        throw HostError(std::string("--fps expects a rate above 0, got \"") + text + "\"");
    } else if (arg == "--codec") {
      options.codec = next();
    } else if (arg == "--quality") {
      options.quality = static_cast<int>(ParseInteger(next(), "--quality", 0, 100));
    } else if (arg == "--set") {
      options.assignments.push_back(next());
    } else if (arg == "--instances") {
      options.instances = static_cast<int>(ParseInteger(next(), "--instances", 1, 64));
    } else if (arg == "--pot") {
      options.powerOfTwo = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--sync") {
      options.sync = true;
    } else if (arg == "--check-state") {
      options.checkState = true;
    } else if (arg == "--no-check-state") {
      options.checkState = false;
    } else if (arg == "--odd-host") {
      options.oddHost = next();
      // Find answers Count() for a name it does not know; each and all are not case names and are
      // let through first.
      if (options.oddHost != "each" && options.oddHost != "all" &&
          glstate::OddHost::Find(options.oddHost) == glstate::OddHost::Count()) {
        std::string cases;
        for (size_t c = 0; c < glstate::OddHost::Count(); ++c) cases += std::string("\n  ") + glstate::OddHost::Name(c);
        throw HostError("--odd-host expects each, all or one of:" + cases);
      }
    } else if (takesPlugin && options.plugin.empty() && !arg.empty() && arg[0] != '-') {
      // Only the first bare argument lands here. A second one finds plugin already filled and is
      // reported as unexpected.
      options.plugin = arg;
    } else {
      throw HostError("unexpected argument " + arg + "\n" + kUsage);
    }
  }
  if ((takesPlugin && options.plugin.empty()) || options.input.empty()) throw HostError(kUsage);
  return options;
}

}  // namespace visagrid
