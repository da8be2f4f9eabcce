#include "LargePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

namespace torvane {

namespace {

constexpr size_t RoundUp(size_t Bytes, size_t Step) { return (Bytes + Step - 1) / Step * Step; }

// Size bytes of fresh memory starting on a large-page boundary, or nullptr.
char* MapAligned(size_t Size, int Flags) {
  const size_t Page = TLargePageMemory::LargePage;
  void* Mapped = mmap(nullptr, Size + Page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | Flags, -1, 0);
  if (Mapped == MAP_FAILED) return nullptr;
  // Trim the mapping at both ends to the aligned stretch.
  auto* Start = static_cast<char*>(Mapped);
  auto* Block = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(Start), Page));
  if (Block > Start) munmap(Start, size_t(Block - Start));
  munmap(Block + Size, size_t(Start + Page - Block));
#ifdef MADV_HUGEPAGE
  madvise(Block, Size, MADV_HUGEPAGE);  // a hint: without large pages the memory still works
#endif
  return Block;
}

}  // namespace

TLargePageMemory::TLargePageMemory(size_t Reserve, size_t SmallUse)
    : FReserve(RoundUp(Reserve, LargePage)), FSmallLeft(std::min(SmallUse, LargePage)) {
  if (!FSmallLeft) this->Reserve();
}

void TLargePageMemory::Reserve() {
  FReserved = true;
  FRegion = MapAligned(FReserve, MAP_NORESERVE);
  FRegionSize = FRegion ? FReserve : 0;
}

TLargePageMemory::~TLargePageMemory() {
  if (FFiller.joinable()) {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FStop = true;
    }
    FWake.notify_one();
    FFiller.join();
  }
  if (FRegion) munmap(FRegion, FRegionSize);
}

// Faults pages in as if they were written, without changing what they hold,
// so it may run while the carving thread uses them. Stops for good where the
// system cannot do that, or at the end of the region.
void TLargePageMemory::Fill() {
#ifdef MADV_POPULATE_WRITE
  for (;;) {
    size_t Target;
    {
      std::unique_lock<std::mutex> Guard(FLock);
      FWake.wait(Guard, [this] { return FStop || FFilled < FUsed + FillAhead; });
      if (FStop) return;
      Target = std::min(RoundUp(FUsed + FillAhead, LargePage), FRegionSize);
    }
    const size_t From = FFilled;
    if (From >= Target) return;
    if (madvise(FRegion + From, Target - From, MADV_POPULATE_WRITE) != 0) return;
    FFilled = Target;
  }
#endif
}

// Starts the filling thread, or wakes it when the carving has come within
// half of FillAhead of the filled part.
void TLargePageMemory::WakeFiller() {
  if (FFilled >= FUsed + FillAhead / 2) return;
  if (!FFiller.joinable()) {
    try {
      FFiller = std::thread(&TLargePageMemory::Fill, this);
    } catch (const std::system_error&) {
      // Without the thread, pages are faulted in as they are first used.
    }
    return;
  }
  { std::lock_guard<std::mutex> Guard(FLock); }
  FWake.notify_one();
}

void* TLargePageMemory::do_allocate(size_t Bytes, size_t Alignment) {
  std::lock_guard<std::mutex> Carving(FCarving);
  if (!FReserved) {
    // Below LargePage, so that do_deallocate gives such a block back to operator delete.
    if (Bytes < FSmallLeft && Alignment <= LargePage) {
      FSmallLeft -= Bytes;
      return ::operator new(Bytes, std::align_val_t(Alignment));
    }
    Reserve();
  }
  if (Alignment <= LargePage) {
    const size_t Start = RoundUp(FUsed, Alignment);
    if (FRegion && Start <= FRegionSize && Bytes <= FRegionSize - Start) {
      FUsed = Start + Bytes;
      WakeFiller();
      return FRegion + Start;
    }
  }
  if (Bytes < LargePage || Alignment > LargePage)
    return ::operator new(Bytes, std::align_val_t(Alignment));
  char* Block = MapAligned(RoundUp(Bytes, LargePage), 0);
  if (!Block) throw std::bad_alloc();
  return Block;
}

void TLargePageMemory::do_deallocate(void* Block, size_t Bytes, size_t Alignment) {
  std::lock_guard<std::mutex> Carving(FCarving);
  auto* At = static_cast<char*>(Block);
  if (FRegion && At >= FRegion && At < FRegion + FRegionSize) {
    if (At + Bytes == FRegion + FUsed) FUsed = size_t(At - FRegion);
  } else if (Bytes < LargePage || Alignment > LargePage) {
    ::operator delete(Block, Bytes, std::align_val_t(Alignment));
  } else {
    munmap(Block, RoundUp(Bytes, LargePage));
  }
}

}  // namespace torvane
