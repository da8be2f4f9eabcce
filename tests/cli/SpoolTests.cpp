// The spool that holds the children's reports until their file's report
// reaches them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>

#include "Spool.h"

namespace {

using torvane::cli::TSpool;

std::string ReadBack(TSpool& Spool, size_t Size) {
  std::string Text(Size, '\0');
  Spool.Rewind();
  if (!Spool.Read(Text.data(), Size)) return "(short)";
  char More;
  if (Spool.Read(&More, 1)) return "(longer)";
  return Text;
}

// Past its memory limit the spool moves to a temporary file; either way it
// gives back what was written, in order, and starts afresh when cleared.
TEST(Spool, GivesBackWhatWasWrittenInMemoryOrInAFile) {
  for (size_t Written : {size_t(10), size_t(100000)}) {
    SCOPED_TRACE(Written);
    TSpool Spool(1000);
    std::string Text;
    for (size_t I = 0; I < Written; ++I) Text += char('a' + I % 26);
    for (size_t I = 0; I < Written; I += 7) Spool.Write(Text.substr(I, 7));
    EXPECT_EQ(Spool.InFile(), Written > 1000);
    EXPECT_EQ(ReadBack(Spool, Written), Text);
    EXPECT_EQ(Spool.Error(), 0);
    Spool.Clear();
    Spool.Write("xyz");
    EXPECT_EQ(ReadBack(Spool, 3), "xyz");
  }
}

// A temporary file that cannot grow is an error, never a short report read
// as whole.
TEST(Spool, AFileThatCannotGrowIsAnError) {
  struct rlimit Old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = {4096, Old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
  TSpool Spool(100);
  for (int I = 0; I < 100; ++I) Spool.Write(std::string(100, 'x'));
  Spool.Rewind();
  setrlimit(RLIMIT_FSIZE, &Old);
  EXPECT_EQ(Spool.Error(), EFBIG);
  char Byte;
  EXPECT_FALSE(Spool.Read(&Byte, 1));
}

}  // namespace
