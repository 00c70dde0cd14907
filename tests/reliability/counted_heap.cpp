// The heap of the counting test build of the module, so a soak can tell what
// our code holds from what the GL driver and the host hold. The build links
// the C++ runtime into the module and has the linker route every malloc,
// calloc, realloc and free of the module's objects and of that runtime
// (operator new included) to the wrappers here, which keep a table of live
// blocks. A block the module frees without having allocated it (one handed
// over by the C library) is not in the table and leaves the figures alone.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "detector/workspace.h"
#include "labels/font_face.h"
#include "labels/text_layout.h"
#include "tools/visagrid/module_heap.h"

#if defined(_WIN32)
#define OV_EXPORT extern "C" __declspec(dllexport)
#else
#define OV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
void* __wrap_malloc(size_t size);
void* __wrap_calloc(size_t count, size_t size);
void* __wrap_realloc(void* block, size_t size);
void __wrap_free(void* block);
}

namespace {

// Open addressing on the block address. The table lives in the C library's
// own heap, so keeping it never re-enters the wrappers.
struct Slot {
  uintptr_t key;  // 0 empty, 1 a removed entry
  uint64_t size;
};
constexpr uintptr_t kEmpty = 0, kRemoved = 1;

struct Heap {
  // A spin lock: a mutex may allocate on first use (winpthreads), which
  // would come straight back here.
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  Slot* slots = nullptr;
  size_t capacity = 0;  // a power of two
  size_t filled = 0;    // live and removed entries
  visagrid::ModuleHeapFigures figures;
};
// Constant-initialised and never destroyed: blocks come and go before any
// static constructor of the module runs and after its destructors.
Heap heap;

class Locked {
 public:
  Locked() {
    while (heap.busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Locked() { heap.busy.clear(std::memory_order_release); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

size_t Home(uintptr_t key, size_t capacity) {
  return static_cast<size_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> 20) & (capacity - 1);
}

void Place(Slot* slots, size_t capacity, uintptr_t key, uint64_t size) {
  size_t i = Home(key, capacity);
  while (slots[i].key > kRemoved) i = (i + 1) & (capacity - 1);
  slots[i] = Slot{key, size};
}

// Keeps the table at most half full, removed entries included.
void Reserve() {
  if ((heap.filled + 1) * 2 <= heap.capacity) return;
  size_t capacity = 1024;
  while (capacity < heap.figures.liveBlocks * 4) capacity *= 2;
  auto* slots = static_cast<Slot*>(__real_calloc(capacity, sizeof(Slot)));
  if (!slots) std::abort();  // a test build: losing count silently would be worse
  for (size_t i = 0; i < heap.capacity; ++i)
    if (heap.slots[i].key > kRemoved) Place(slots, capacity, heap.slots[i].key, heap.slots[i].size);
  __real_free(heap.slots);
  heap.slots = slots;
  heap.capacity = capacity;
  heap.filled = static_cast<size_t>(heap.figures.liveBlocks);
}

void Add(void* block, size_t size) {
  if (!block) return;
  Locked lock;
  Reserve();
  Place(heap.slots, heap.capacity, reinterpret_cast<uintptr_t>(block), size);
  ++heap.filled;
  ++heap.figures.liveBlocks;
  heap.figures.liveBytes += size;
  ++heap.figures.allocations;
}

// Takes the block out of the table; false when it was not in it.
bool Remove(void* block, uint64_t* size) {
  if (!block) return false;
  Locked lock;
  if (heap.capacity == 0) return false;
  const auto key = reinterpret_cast<uintptr_t>(block);
  for (size_t i = Home(key, heap.capacity); heap.slots[i].key != kEmpty; i = (i + 1) & (heap.capacity - 1)) {
    if (heap.slots[i].key != key) continue;
    *size = heap.slots[i].size;
    --heap.figures.liveBlocks;
    heap.figures.liveBytes -= heap.slots[i].size;
    heap.slots[i].key = kRemoved;
    return true;
  }
  return false;
}

}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
  void* block = __real_malloc(size);
  Add(block, size);
  return block;
}

extern "C" void* __wrap_calloc(size_t count, size_t size) {
  void* block = __real_calloc(count, size);
  Add(block, count * size);
  return block;
}

extern "C" void __wrap_free(void* block) {
  uint64_t size = 0;
  Remove(block, &size);
  __real_free(block);
}

extern "C" void* __wrap_realloc(void* block, size_t size) {
  // Out of the table first: once the C library has the block back, another
  // thread may be handed the same address.
  uint64_t oldSize = 0;
  const bool counted = Remove(block, &oldSize);
  void* moved = __real_realloc(block, size);
  if (moved) {
    Add(moved, size);
  } else if (counted && size != 0) {
    Add(block, static_cast<size_t>(oldSize));  // failed: the old block is still ours
  }
  return moved;
}

// Aligned operator new takes its memory from the counted malloc (the C
// library's aligned allocators are not routed here); the block's start is
// kept just below the aligned address. The runtime's other aligned forms
// (arrays, nothrow, sized delete) call these two.
void* operator new(std::size_t size, std::align_val_t alignment) {
  const size_t align = static_cast<size_t>(alignment) < sizeof(void*) ? sizeof(void*)
                                                                       : static_cast<size_t>(alignment);
  void* raw = std::malloc(size + align + sizeof(void*));
  if (!raw) throw std::bad_alloc();
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void operator delete(void* block, std::align_val_t) noexcept {
  if (block) std::free(static_cast<void**>(block)[-1]);
}

OV_EXPORT void OvModuleHeapFigures(visagrid::ModuleHeapFigures* figures) {
  // The caches first: they take their own locks, and allocate nothing.
  const uint64_t glyphs = labels::GetGlyphCacheStats().bytes;
  const uint64_t faces = labels::GetFontFaceCacheStats().bytes;
  const uint64_t scratch = ov::detector::WorkspaceBytesHeld();
  Locked lock;
  *figures = heap.figures;
  figures->glyphCacheBytes = glyphs;
  figures->fontFaceBytes = faces;
  figures->detectorScratchBytes = scratch;
}

namespace {
// Each leaked block points at the one before, so nothing optimises them away.
void* volatile lastLeak = nullptr;
}  // namespace

OV_EXPORT void OvModuleHeapLeakForTest(uint64_t bytes) {
  const size_t size = static_cast<size_t>(bytes) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(bytes);
  void* block = std::malloc(size);
  if (!block) return;
  std::memset(block, 0x5A, size);
  *static_cast<void**>(block) = lastLeak;
  lastLeak = block;
}
