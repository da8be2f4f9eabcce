// The large-page memory resource, alone and as the memory of a check.
#include <cstdint>
#include <cstring>
#include <string>

#include "LargePages.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

TEST(LargePages, LargeBlocksStartOnAPageAndSmallOnesComeFromNew) {
  TLargePageMemory Memory;
  for (size_t Bytes : {size_t(16), size_t(100000), TLargePageMemory::LargePage,
                       TLargePageMemory::LargePage * 2 + 24}) {
    auto* Block = static_cast<char*>(Memory.allocate(Bytes, 8));
    if (Bytes >= TLargePageMemory::LargePage) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % TLargePageMemory::LargePage, 0u) << Bytes;
    }
    std::memset(Block, 0x5a, Bytes);  // the whole block is writable
    EXPECT_EQ(Block[Bytes - 1], 0x5a);
    Memory.deallocate(Block, Bytes, 8);
  }
}

// Enough names for pool blocks and a global table of several large pages.
TEST(LargePages, ACheckInLargePagesReportsWhatItReportsOtherwise) {
  std::string Script = "globals\n";
  for (int N = 0; N < 150000; ++N) Script += "integer g" + std::to_string(N) + "\n";
  Script += "real g7\nendglobals\nfunction f takes nothing returns nothing\nset g9 = 1\n"
            "set h = 2\nendfunction\n";
  const std::vector<Diag> Expected = CheckScript(Script);
  ASSERT_EQ(Expected.size(), 2u);

  TLargePageMemory Memory;
  std::pmr::memory_resource* Before = BlockMemory;
  BlockMemory = &Memory;
  const std::vector<Diag> InLargePages = CheckScript(Script);
  BlockMemory = Before;
  EXPECT_EQ(InLargePages, Expected);
}

}  // namespace
}  // namespace torvane::test
