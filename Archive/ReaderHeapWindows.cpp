// The reader's heap, limited: torvane-map-reader is linked with the C
// runtime's malloc, calloc, realloc and free wrapped (--wrap), so that each
// allocation, the archive library's and the C++ library's, is counted, and
// one that would pass the limit fails. The job the checker starts the reader
// in limits all of its memory where the system enforces such limits; this
// holds the heap, which a damaged archive's tables fill, where it does not
// (Wine).
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ReaderHeap.h"

extern "C" {
void* __real_malloc(size_t Size);
void* __real_calloc(size_t Count, size_t Size);
void* __real_realloc(void* Block, size_t Size);
void __real_free(void* Block);
}

namespace {

std::atomic<size_t> Used{0};
std::atomic<size_t> Limit{SIZE_MAX};

// Whether Size bytes more may be taken; they are counted if so.
bool Take(size_t Size) {
  size_t Now = Used.load();
  do {
    if (Size > Limit.load() || Now > Limit.load() - Size) return false;
  } while (!Used.compare_exchange_weak(Now, Now + Size));
  return true;
}

// Blocks the C runtime allocated for itself, uncounted, may be freed here.
void Give(size_t Size) {
  size_t Now = Used.load();
  while (!Used.compare_exchange_weak(Now, Now > Size ? Now - Size : 0)) {
  }
}

}  // namespace

namespace torvane {

void LimitHeap(uint64_t Bytes) { Limit = Bytes < SIZE_MAX ? size_t(Bytes) : SIZE_MAX; }

}  // namespace torvane

// A block's size, as _msize tells it, is the size it was asked for.
extern "C" {

void* __wrap_malloc(size_t Size) {
  if (!Take(Size)) return nullptr;
  void* Block = __real_malloc(Size);
  if (!Block) Give(Size);
  return Block;
}

void* __wrap_calloc(size_t Count, size_t Size) {
  if (Size && Count > SIZE_MAX / Size) return nullptr;
  if (!Take(Count * Size)) return nullptr;
  void* Block = __real_calloc(Count, Size);
  if (!Block) Give(Count * Size);
  return Block;
}

void* __wrap_realloc(void* Block, size_t Size) {
  if (!Block) return __wrap_malloc(Size);
  const size_t Old = _msize(Block);
  if (Size > Old && !Take(Size - Old)) return nullptr;
  void* Moved = __real_realloc(Block, Size);
  if (Moved ? Size < Old : Size > Old)
    Give(Moved ? Old - Size : Size - Old);
  else if (!Moved && Size == 0)
    Give(Old);  // freed
  return Moved;
}

void __wrap_free(void* Block) {
  if (Block) Give(_msize(Block));
  __real_free(Block);
}

}  // extern "C"
