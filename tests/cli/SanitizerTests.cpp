// A sanitizer report must not pass for "problems found" (status 1): every
// kind ends a process with the status the tests give the sanitizers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "SanitizerOptions.h"

TEST(Sanitizers, EveryReportEndsWithTheirOwnStatus) {
  torvane::test::UseSanitizerOptionsInChildren();
  for (const char* Fault : {"overflow", "signed", "leak"}) {
    std::string Command = std::string(TORVANE_SANITIZER_PROBE) + " " + Fault + " 2>/dev/null";
    int Status = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Status)) << Fault;
    EXPECT_EQ(WEXITSTATUS(Status), TORVANE_SANITIZER_EXIT_CODE) << Fault;
  }
  // And a process without a fault is left alone.
  int Status = std::system(TORVANE_SANITIZER_PROBE);
  EXPECT_EQ(WEXITSTATUS(Status), 0);
}
