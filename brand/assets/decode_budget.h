// A memory ceiling for one picture decode. stb_image allocates through the
// functions below; while a ScopedDecodeBudget lives on a thread, the bytes
// held at once by that thread's decoder may not exceed the budget, so a
// small file that inflates to gigabytes fails instead of exhausting memory.
#pragma once
#include <cstddef>

namespace brand {

class ScopedDecodeBudget {
 public:
  explicit ScopedDecodeBudget(size_t maxLiveBytes);
  ~ScopedDecodeBudget();
  ScopedDecodeBudget(const ScopedDecodeBudget&) = delete;
  ScopedDecodeBudget& operator=(const ScopedDecodeBudget&) = delete;

 private:
  size_t previousLimit_;
  size_t previousLive_;
};

namespace decode_memory {
void* Allocate(size_t bytes);
void* Reallocate(void* block, size_t bytes);
void Free(void* block);
}  // namespace decode_memory

}  // namespace brand
