// The large-page memory resource, alone and as the memory of a check.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LargePages.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Every way a block is made: carved from the region until it is full, then
// from operator new when small and mapped on its own when large.
TEST(LargePages, BlocksAreAlignedWritableAndApart) {
  TLargePageMemory Memory(TLargePageMemory::LargePage, 0);
  const size_t Sizes[] = {16, 100000, 1900000, 300000, TLargePageMemory::LargePage,
                          TLargePageMemory::LargePage * 2 + 24};
  std::vector<char*> Blocks;
  for (size_t Bytes : Sizes) {
    auto* Block = static_cast<char*>(Memory.allocate(Bytes, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % 64, 0u) << Bytes;
    std::memset(Block, int(Blocks.size()), Bytes);
    Blocks.push_back(Block);
  }
  for (size_t I = 0; I < Blocks.size(); ++I) {
    EXPECT_EQ(Blocks[I][0], char(I));
    EXPECT_EQ(Blocks[I][Sizes[I] - 1], char(I));
  }
  for (size_t I = Blocks.size(); I-- > 0;) Memory.deallocate(Blocks[I], Sizes[I], 64);
}

TEST(LargePages, TheLastBlockCarvedIsReusedOnceFreed) {
  TLargePageMemory Memory(size_t(1) << 30, 0);
  const size_t Block = 4096;
  void* First = Memory.allocate(Block, 8);
  void* Second = Memory.allocate(Block, 8);
  Memory.deallocate(Second, Block, 8);
  EXPECT_EQ(Memory.allocate(Block, 8), Second);
  Memory.deallocate(First, Block, 8);  // not the last: kept
  EXPECT_NE(Memory.allocate(Block, 8), First);
}

// A small script's blocks come from operator new: no region, no thread. The
// block that would pass SmallUse, and every later one, is carved.
TEST(LargePages, TheRegionIsReservedOnlyOnceSmallUseIsPassed) {
  const size_t SmallUse = 64 * 1024;
  TLargePageMemory Memory(size_t(1) << 30, SmallUse);
  void* Small[] = {Memory.allocate(16, 8), Memory.allocate(SmallUse / 2, 64)};
  EXPECT_FALSE(Memory.Reserved());
  void* Carved = Memory.allocate(SmallUse / 2, 64);
  ASSERT_TRUE(Memory.Reserved());
  void* Next = Memory.allocate(16, 8);
  EXPECT_EQ(static_cast<char*>(Next), static_cast<char*>(Carved) + SmallUse / 2);
  Memory.deallocate(Next, 16, 8);
  Memory.deallocate(Carved, SmallUse / 2, 64);
  Memory.deallocate(Small[1], SmallUse / 2, 64);
  Memory.deallocate(Small[0], 16, 8);
}

// A block of a large page or more is never taken from operator new.
TEST(LargePages, ALargeBlockReservesTheRegionAtOnce) {
  TLargePageMemory Memory;
  void* Block = Memory.allocate(TLargePageMemory::LargePage, 64);
  EXPECT_TRUE(Memory.Reserved());
  Memory.deallocate(Block, TLargePageMemory::LargePage, 64);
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
