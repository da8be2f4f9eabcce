#include "LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace torvane {

namespace {
constexpr size_t RoundUp(size_t Bytes, size_t Step) { return (Bytes + Step - 1) / Step * Step; }
bool IsLarge(size_t Bytes, size_t Alignment) {
  return Bytes >= TLargePageMemory::LargePage && Alignment <= TLargePageMemory::LargePage;
}
}  // namespace

void* TLargePageMemory::do_allocate(size_t Bytes, size_t Alignment) {
  if (!IsLarge(Bytes, Alignment)) return ::operator new(Bytes, std::align_val_t(Alignment));
  // Map one page more than needed and trim both ends, so that the block
  // starts on a large-page boundary.
  const size_t Size = RoundUp(Bytes, LargePage);
  void* Mapped = mmap(nullptr, Size + LargePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) throw std::bad_alloc();
  auto* Start = static_cast<char*>(Mapped);
  auto* Block = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(Start), LargePage));
  if (Block > Start) munmap(Start, size_t(Block - Start));
  if (Block + Size < Start + Size + LargePage)
    munmap(Block + Size, size_t(Start + Size + LargePage - (Block + Size)));
#ifdef MADV_HUGEPAGE
  madvise(Block, Size, MADV_HUGEPAGE);  // a hint: without large pages the block still works
#endif
  return Block;
}

void TLargePageMemory::do_deallocate(void* Block, size_t Bytes, size_t Alignment) {
  if (!IsLarge(Bytes, Alignment))
    ::operator delete(Block, Bytes, std::align_val_t(Alignment));
  else
    munmap(Block, RoundUp(Bytes, LargePage));
}

}  // namespace torvane
