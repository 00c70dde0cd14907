// visagrid: an FFGL 2.x host on the command line. It loads a plug-in by path
// and talks to it only through plugMain, as a VJ host does.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/visagrid/ffgl_host.h"
#if VISAGRID_CLIPS
#include "tools/visagrid/encode_command.h"
#endif
#include "tools/visagrid/info_command.h"
#include "tools/visagrid/render_command.h"
#include "tools/visagrid/show_command.h"
#include "tools/visagrid/soak_command.h"

#include "tools/detect/detect_command.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"
#endif

namespace {

// Adjacent string literals are joined into one, so the conditional lines can drop out without
// touching the rest. The semicolon stands alone to follow whichever piece comes last.
const char* kUsage =
    "usage: visagrid info PLUGIN [--json]\n"
    "       visagrid render PLUGIN --input PATH [--output PATH] [--size WxH] [--frames N] [--fps F]\n"
    "                       [--set NAME=VALUE]... [--instances K] [--pot] [--sync] [--json] [--no-check-state]\n"
    "                       [--odd-host CASE|each|all] [--codec NAME] [--quality Q]\n"
#if VISAGRID_CLIPS
    "       visagrid encode --input FOLDER --output CLIP [--fps F] [--size WxH] [--codec NAME] [--quality Q]\n"
#endif
    "       visagrid soak PLUGIN --input PATH... [--frames N] [--size WxH] [--instances K]\n"
    "                     [--release-every N] [--resize-every N] [--scene-frames N] [--warmup N]\n"
    "                     [--sample-every N] [--max-growth-mb M] [--max-module-growth-kb K]\n"
    "                     [--leak-bytes-per-frame N] [--json]\n"
    "       visagrid show PLUGIN --input PATH... --logo FILE [--frames N] [--size WxH] [--warmup N]\n"
    "                     [--logo-size WxH] [--fonts N] [--perf-fifo FOLDER]\n"
#if defined(OV_HAVE_DETECT_COMMAND)
    "       visagrid detect ...\n"
#endif
    ;

// The arguments as UTF-8: on Windows the narrow argv is in the ANSI code
// page, so paths are taken from the wide command line instead.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Null means the command line could not be split; the narrow arguments below are used then.
  if (wide) {
    for (int i = 0; i < count; ++i)
      args.push_back(platform::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(wide[i]))));
    // The pointers and their strings are one block, so a single LocalFree releases them, after the
    // copies are made.
    LocalFree(wide);
    return args;
  }
#endif
  // The bytes are taken as they come, so outside Windows they are UTF-8 only if the caller's are.
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  return args;
}

}  // namespace

// Picks a command by the first argument and returns its result as the exit code. A missing or
// unknown command gives 2 with the usage on stderr, an exception caught here gives 1, and a call
// for help prints the usage to stdout and gives 0.
int main(int argc, char** argv) {
#if defined(_WIN32)
  // Plain "\n" line ends: the same bytes as the Linux build, for scripts
  // that compare the two.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  // The commands take char**, so these point into the strings of args, which must neither change
  // nor go away while a command runs.
  std::vector<char*> pointers;
  for (auto& arg : args) pointers.push_back(arg.data());
  // Ends the list as argv[argc] does; subArgc does not count it.
  pointers.push_back(nullptr);
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = args[1];
  // Both skip the program name: for "visagrid info X --json" the command gets a count of 3 and
  // "info" as argv[0].
  const int subArgc = static_cast<int>(args.size()) - 1;
  char** subArgv = pointers.data() + 1;
  try {
    if (command == "info") return visagrid::RunInfoCommand(subArgc, subArgv);
    if (command == "render") return visagrid::RunRenderCommand(subArgc, subArgv);
#if VISAGRID_CLIPS
    if (command == "encode") return visagrid::RunEncodeCommand(subArgc, subArgv);
#endif
    if (command == "soak") return visagrid::RunSoakCommand(subArgc, subArgv);
    if (command == "show") return visagrid::RunShowCommand(subArgc, subArgv);
    if (command == "detect") return RunDetectCommand(subArgc, subArgv);
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "visagrid: unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
  } catch (const visagrid::HostError& error) {
    std::fprintf(stderr, "visagrid: %s\n", error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "visagrid: %s\n", error.what());
    return 1;
  }
}
