// A memory resource that puts large blocks on the system's large pages.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory_resource>
#include <mutex>
#include <thread>

namespace torvane {

// On 4 KiB pages a check of a large script spends much of its time on page
// faults, one for every 4 KiB of name tables and pools it fills, and on
// address translation; a 2 MiB page takes one fault and one translation
// entry. Blocks are carved in order from one reserved region advised to use
// large pages; a freed block there is reused only when it was the last one
// carved, and the region is given back when the resource goes. Once the
// region is full, large blocks get mappings of their own and smaller ones
// come from operator new.
//
// The system clears each fresh page before its first use. A thread of the
// resource's own faults the region in ahead of the carving, so that the
// clearing runs beside the check on a second processor. Blocks are carved
// and given back under a lock: any thread may free a block, but a resource
// of each checking thread keeps its blocks in the order they are freed.
//
// A small script needs neither: until the blocks asked for add up to
// SmallUse bytes they come from operator new, and only then is the region
// reserved and the thread started.
class TLargePageMemory final : public std::pmr::memory_resource {
 public:
  static constexpr size_t LargePage = size_t(2) << 20;
  // How far the filling thread keeps ahead of the carving.
  static constexpr size_t FillAhead = size_t(4) << 20;

  static constexpr size_t DefaultSmallUse = size_t(1) << 20;

  // Address space for Reserve bytes is reserved once SmallUse bytes have
  // been asked for (at once with 0); nothing is committed until used.
  explicit TLargePageMemory(size_t Reserve = size_t(1) << 30, size_t SmallUse = DefaultSmallUse);
  ~TLargePageMemory() override;
  TLargePageMemory(const TLargePageMemory&) = delete;
  TLargePageMemory& operator=(const TLargePageMemory&) = delete;

  // Whether the region has been reserved (for tests).
  bool Reserved() const { return FRegion != nullptr; }

 private:
  char* FRegion = nullptr;  // nullptr before the reservation, or when it failed
  size_t FRegionSize = 0;
  size_t FReserve = 0;      // the size the region will have
  size_t FSmallLeft = 0;    // bytes operator new still gives before the region is reserved
  bool FReserved = false;   // the reservation was tried
  std::atomic<size_t> FUsed = 0;    // bytes of the region carved so far
  std::atomic<size_t> FFilled = 0;  // the region is faulted in up to here
  std::mutex FCarving;  // held by do_allocate and do_deallocate
  std::thread FFiller;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;  // under FLock

  void Reserve();
  void Fill();
  void WakeFiller();

  void* do_allocate(size_t Bytes, size_t Alignment) override;
  void do_deallocate(void* Block, size_t Bytes, size_t Alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override {
    return this == &Other;
  }
};

}  // namespace torvane
