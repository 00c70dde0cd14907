// The decode budget: stb_image's allocations, counted per thread.
#include "brand/assets/decode_budget.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace brand {
namespace {
// Each block carries its size in front so that frees and reallocations can
// be counted. 16 bytes keep the malloc alignment.
constexpr size_t kHeader = 16;
thread_local size_t tLimit = std::numeric_limits<size_t>::max();
thread_local size_t tLive = 0;

size_t BlockSize(void* block) {
  size_t size;
  std::memcpy(&size, static_cast<unsigned char*>(block) - kHeader, sizeof size);
  return size;
}
}  // namespace

ScopedDecodeBudget::ScopedDecodeBudget(size_t maxLiveBytes) : previousLimit_(tLimit), previousLive_(tLive) {
  tLimit = maxLiveBytes;
  tLive = 0;
}

ScopedDecodeBudget::~ScopedDecodeBudget() {
  tLimit = previousLimit_;
  tLive = previousLive_;
}

namespace decode_memory {

void* Allocate(size_t bytes) {
  if (bytes > tLimit - tLive || bytes > std::numeric_limits<size_t>::max() - kHeader) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
  if (!raw) return nullptr;
  std::memcpy(raw, &bytes, sizeof bytes);
  tLive += bytes;
  return raw + kHeader;
}

void Free(void* block) {
  if (!block) return;
  const size_t size = BlockSize(block);
  // A block freed after its budget ended (stb hands the pixels out) must not
  // underflow the count of the scope that is live now.
  tLive -= size <= tLive ? size : tLive;
  std::free(static_cast<unsigned char*>(block) - kHeader);
}

void* Reallocate(void* block, size_t bytes) {
  if (!block) return Allocate(bytes);
  const size_t old = BlockSize(block);
  if (bytes > old && (bytes - old > tLimit - tLive || bytes > std::numeric_limits<size_t>::max() - kHeader))
    return nullptr;
  auto* raw = static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(block) - kHeader, bytes + kHeader));
  if (!raw) return nullptr;
  std::memcpy(raw, &bytes, sizeof bytes);
  tLive = tLive - (old <= tLive ? old : tLive) + bytes;
  return raw + kHeader;
}

}  // namespace decode_memory
}  // namespace brand
