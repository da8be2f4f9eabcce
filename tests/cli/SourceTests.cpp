// Reading the files to check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Source.h"

namespace {

using namespace torvane::cli;

TEST(Source, AFileThatShrinksWhileCheckedEndsWithAMessageNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("torvane-shrinking-" + std::to_string(getpid()) + ".j");
  std::ofstream(Path, std::ios::binary) << std::string(64 * 1024, 'x');
  EXPECT_EXIT(
      {
        TSource Source;
        std::string Reason;
        if (!ReadSource(Path.string(), Source, Reason)) std::exit(3);
        if (truncate(Path.c_str(), 0) != 0) std::exit(4);
        volatile char Byte = Source.Text.data()[48 * 1024];
        std::exit(Byte == 'x' ? 5 : 6);
      },
      testing::ExitedWithCode(2), "torvane-check: .*torvane-shrinking-.*: the file shrank while it was checked");
  std::filesystem::remove(Path);
}

}  // namespace
