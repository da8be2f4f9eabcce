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
// clearing runs beside the check on a second processor. Blocks are carved by
// one thread at a time.
class TLargePageMemory final : public std::pmr::memory_resource {
 public:
  static constexpr size_t LargePage = size_t(2) << 20;
  // How far the filling thread keeps ahead of the carving.
  static constexpr size_t FillAhead = size_t(4) << 20;

  // Reserves address space for Reserve bytes; nothing is committed until used.
  explicit TLargePageMemory(size_t Reserve = size_t(1) << 30);
  ~TLargePageMemory() override;
  TLargePageMemory(const TLargePageMemory&) = delete;
  TLargePageMemory& operator=(const TLargePageMemory&) = delete;

 private:
  char* FRegion = nullptr;  // nullptr when the address space could not be reserved
  size_t FRegionSize = 0;
  std::atomic<size_t> FUsed = 0;    // bytes of the region carved so far
  std::atomic<size_t> FFilled = 0;  // the region is faulted in up to here
  std::thread FFiller;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;  // under FLock

  void Fill();
  void WakeFiller();

  void* do_allocate(size_t Bytes, size_t Alignment) override;
  void do_deallocate(void* Block, size_t Bytes, size_t Alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override {
    return this == &Other;
  }
};

}  // namespace torvane
