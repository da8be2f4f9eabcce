// Reading the files to check, in process: what a text holds when its file
// changes while it is checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Source.h"

namespace {

namespace fs = std::filesystem;
using namespace torvane::cli;

class SourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Path = fs::temp_directory_path() / ("torvane-source-" + std::to_string(getpid()) + ".j");
  }
  void TearDown() override { fs::remove(Path); }
  void Write(const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }
  void Append(const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::app) << Bytes;
  }
  void Read(TSource& Source) {
    std::string Reason;
    ASSERT_TRUE(ReadSource(Path.string(), Source, Reason)) << Reason;
  }

  fs::path Path;
};

// The byte after the file stays the text's NUL whatever is appended: the
// scanner never reads past the end it was given.
TEST_F(SourceTest, AFileThatGrowsKeepsTheEndItWasReadWith) {
  const long Page = sysconf(_SC_PAGESIZE);
  for (size_t Size : {size_t(100), size_t(Page) + 100, size_t(2 * Page)}) {
    SCOPED_TRACE(Size);
    Write(std::string(Size, 'x'));
    TSource Source;
    Read(Source);
    Append(std::string(size_t(2 * Page), 'a'));
    ASSERT_EQ(Source.Text.size(), Size + 1);
    EXPECT_EQ(Source.Text.data()[Size - 1], 'x');
    EXPECT_EQ(Source.Text.data()[Size], '\0');
    EXPECT_FALSE(Source.Text.Shrank());
  }
}

// Pages the file lost read as zeros instead of ending the process, and the
// text says so; a file cut inside a page, or cut inside its last partial
// page only, is a shrunk file too.
TEST_F(SourceTest, AFileThatShrinksReadsAsZerosAndSaysSo) {
  const size_t Page = size_t(sysconf(_SC_PAGESIZE));
  struct Case {
    size_t Size, CutTo, Probe;
    char Seen;  // at Probe after the cut
  } Cases[] = {
      {16 * Page, 0, 12 * Page, '\0'},
      {16 * Page, 4 * Page + 10, 4 * Page + 100, '\0'},
      {16 * Page + 100, 16 * Page + 50, 16 * Page + 60, 'x'},  // the copied last page
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.CutTo);
    Write(std::string(C.Size, 'x'));
    TSource Source;
    Read(Source);
    EXPECT_FALSE(Source.Text.Shrank());
    ASSERT_EQ(truncate(Path.c_str(), off_t(C.CutTo)), 0);
    volatile const char* Text = Source.Text.data();
    EXPECT_EQ(Text[C.Probe], C.Seen);
    EXPECT_EQ(Text[0], C.CutTo ? 'x' : '\0');
    EXPECT_TRUE(Source.Text.Shrank());
  }
}

// Anything but a regular file is read into memory that grows in place; after
// the first NUL byte, which ends the text, the rest is counted, not kept. A
// regular file that is read (on Windows, every one) is kept whole.
TEST_F(SourceTest, StreamsAreKeptUpToTheirFirstNulByte) {
  struct Case {
    std::string Bytes;
    uint64_t MaxSize;
    bool Ok;
    std::string Kept;  // with the terminating NUL
    bool Whole = false;
  };
  const std::string Large(300 * 1024, 'y');
  Case Cases[] = {
      {"", 10, true, std::string(1, '\0')},
      {"abc", 3, true, std::string("abc\0", 4)},
      {"abcd", 3, false, ""},
      {Large, Large.size(), true, Large + '\0'},
      {std::string("ab\0cd", 5), 10, true, std::string("ab\0\0", 4)},
      {std::string("ab\0", 3) + Large, 10, false, ""},  // too large all the same
      {Large + '\0' + Large, 2 * Large.size() + 1, true, Large + '\0' + '\0'},
      {std::string("ab\0cd", 5), 10, true, std::string("ab\0cd\0", 6), true},
      {std::string("ab\0", 3) + Large, 10, false, "", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Bytes.size());
    Write(C.Bytes);
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    TSourceText Text;
    int Error = 0;
    EXPECT_EQ(Text.Read(Fd, C.MaxSize, 0, Error, C.Whole), C.Ok);
    close(Fd);
    if (!C.Ok) {
      EXPECT_EQ(Error, TSourceText::TooLarge);
      continue;
    }
    ASSERT_EQ(Text.size(), C.Kept.size());
    EXPECT_EQ(std::memcmp(Text.data(), C.Kept.data(), C.Kept.size()), 0);
  }
}

}  // namespace
