// A memory resource that gives large blocks pages of their own, advised to
// be backed by the system's large pages.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace torvane {

// With 4 KiB pages, a check of a large script spends much of its time on
// page faults and address translation of its name tables and pools; a 2 MiB
// page takes one fault and one translation entry. Smaller blocks come from
// operator new.
class TLargePageMemory final : public std::pmr::memory_resource {
 public:
  static constexpr size_t LargePage = size_t(2) << 20;

 private:
  void* do_allocate(size_t Bytes, size_t Alignment) override;
  void do_deallocate(void* Block, size_t Bytes, size_t Alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override {
    return this == &Other;
  }
};

}  // namespace torvane
