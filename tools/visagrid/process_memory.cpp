/*
 * Asks the operating system and the C library for memory figures, each function on its own and
 * with no state kept between calls. Where a platform has no source, or reading it fails, the
 * result is zero, so a zero cannot be told from a measurement.
 */
#include "tools/visagrid/process_memory.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <malloc.h>
#include <psapi.h>
#else
#include <unistd.h>

#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace visagrid {

uint64_t ResidentBytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
#else
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long long size = 0, resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  // statm counts in pages, not bytes: 2560 resident pages of 4096 bytes come to 10485760.
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
#endif
}

ResidentParts ResidentBreakdown() {
  ResidentParts parts;
#if !defined(_WIN32)
  std::FILE* file = std::fopen("/proc/self/smaps", "r");
  if (!file) return parts;
  char line[512];
  uint64_t* kind = nullptr;
  while (std::fgets(line, sizeof line, file)) {
    unsigned long long kb = 0;
    char perms[8] = {0};
    char path[256] = {0};
    if (std::sscanf(line, "%*[0-9a-f]-%*[0-9a-f] %7s %*s %*s %*s %255s", perms, path) >= 1 && std::strchr(line, '-') &&
        std::strlen(perms) == 4) {
      const bool anonymous = path[0] == '\0' || path[0] == '[';
      // Selects the counter that the Rss line below this heading adds to. An r-xp mapping of a
      // library goes to files, an r-xp mapping without a path to code, and an rw-p [heap] to
      // anonymous.
      kind = !anonymous ? &parts.files : perms[2] == 'x' ? &parts.code : &parts.anonymous;
    } else if (kind && std::sscanf(line, "Rss: %llu kB", &kb) == 1) {
      *kind += kb * 1024ull;
    }
  }
  std::fclose(file);
#endif
  return parts;
}

uint64_t HeapInUseBytes() {
#if defined(__GLIBC__) && !defined(_WIN32)
  const struct mallinfo2 info = mallinfo2();
  // Blocks that malloc maps on their own are not part of uordblks, so hblkhd is added.
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#else
  return 0;
#endif
}

void ReturnFreeHeapPages() {
#if defined(_WIN32)
  _heapmin();
#elif defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace visagrid
