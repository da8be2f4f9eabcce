// torvane-check --each: the files before it checked once, each file after
// it after them as if checked alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CliEach : public ::testing::Test {
 protected:
  TRun Run(const std::vector<std::string>& Args) { return RunCheck(Args, "", Files.Path, Scratch.Path); }
  void Write(const std::string& Name, const std::string& Text) { WriteFile(Files.Path / Name, Text); }

  TScratchDir Scratch;
  TScratchDir Files;
};

// Two maps that declare the same names: in one scope the second would
// redeclare them; each after the standard file alone, neither does.
TEST_F(CliEach, EachMapGetsWhatACheckOfItAloneGives) {
  Write("std.j", "type unit extends handle\nglobals\n    integer Broken = 1.5\nendglobals\n");
  Write("a.j", "globals\n    unit Hero = 3\nendglobals\nfunction Main takes nothing returns nothing\nendfunction\n");
  Write("b.j", "globals\n    unit Hero = null\nendglobals\nfunction Main takes nothing returns integer\nendfunction\n");
  Write("c.j", "globals\n    unit Hero = null\nendglobals\n");
  TRun Each = Run({"std.j", "--each", "a.j", "b.j", "missing.j", "c.j"});
  std::string Separate;
  for (const char* Map : {"a.j", "b.j", "c.j"}) {
    TRun Alone = Run({"std.j", Map});
    Separate += Alone.Out.substr(Alone.Out.find('\n') + 1);  // without std.j's line
  }
  EXPECT_EQ(Each.Out, Run({"std.j"}).Out + Separate);
  EXPECT_EQ(Each.Err,
            "a.j: 1 error\n"
            "b.j: 1 error\n"
            "torvane-check: missing.j: No such file or directory\n"
            "c.j: 0 errors\n"
            "3 errors in 4 files\n");
  EXPECT_EQ(Each.Status, 2) << "the worst status";
  EXPECT_EQ(Run({"std.j", "--each", "c.j"}).Status, 1) << "std.j's own error";
  Write("std.j", "type unit extends handle\n");
  EXPECT_EQ(Run({"std.j", "--each", "c.j", "c.j"}).Status, 0);
}

TEST_F(CliEach, JsonAndSarifStayOneDocument) {
  Write("std.j", "type unit extends handle\n");
  Write("a.j", "globals\n    unit Hero = 3\nendglobals\n");
  json Report = json::parse(Run({"--format=json", "std.j", "--each", "a.j", "a.j"}).Out);
  ASSERT_EQ(Report["files"].size(), 3u);
  EXPECT_EQ(Report["files"][1], Report["files"][2]);
  json Sarif = json::parse(Run({"--format=sarif", "std.j", "--each", "a.j", "a.j"}).Out);
  EXPECT_EQ(Sarif["runs"][0]["results"].size(), 2u);
}

// The files after --each are checked on several threads at once and
// reported in the order given, with what one thread reports.
TEST_F(CliEach, ThreadsLeaveTheReportAsItIs) {
  Write("std.j", "type unit extends handle\nglobals\n    integer Broken = 1.5\nendglobals\n");
  Write("a.j", "globals\n    unit Hero = 3\nendglobals\nfunction F takes nothing returns integer\nendfunction\n");
  Write("child.j", "function C takes nothing returns nothing\n//! child\n  call C(1)\nendfunction\n");
  Write("nul.j", std::string("globals\n    unit Hero = 3\n\0endglobals\n", 30));
  Write("clean.j", "globals\n    unit Hero = null\nendglobals\n");
  std::vector<std::string> Maps;
  for (int Round = 0; Round < 6; ++Round)
    for (const char* Map : {"a.j", "child.j", "missing.j", "nul.j", "clean.j"}) Maps.push_back(Map);
  for (const char* Format : {"--format=text", "--format=json", "--format=sarif"}) {
    std::vector<std::string> Args = {Format, "std.j", "--each"};
    Args.insert(Args.end(), Maps.begin(), Maps.end());
    Args.insert(Args.begin(), "--jobs=1");
    const TRun One = Run(Args);
    Args[0] = "--jobs=4";
    const TRun Four = Run(Args);
    EXPECT_EQ(Four.Out, One.Out) << Format;
    EXPECT_EQ(Four.Err, One.Err) << Format;
    EXPECT_EQ(Four.Status, One.Status) << Format;
    EXPECT_NE(One.Out.find("child"), std::string::npos) << Format;
  }
}

// A large script is checked on several threads, its functions apart from
// its declarations: the report is the one thread's, children and all, and
// so is that of a script after it in the same scope.
TEST_F(CliEach, ThreadsLeaveTheReportOfALargeScriptAsItIs) {
  std::string Script = "globals\n    integer Count = 0\nendglobals\n";
  for (int I = 0; I < 6000; ++I) {
    const std::string N = std::to_string(I);
    Script += "function F" + N + " takes integer i returns integer\n    local unit u = " + N + "\n" +
              "    set Count = Count + F" + std::to_string(I / 2) + "(i)\n    return \"" + N + "\"\nendfunction\n";
    if (I == 3000) Script += "//! child\n";
  }
  Write("std.j", "type unit extends handle\n");
  Write("big.j", Script);
  Write("after.j", "function G takes nothing returns nothing\n    call F5999(1, 2)\nendfunction\n");
  for (const char* Format : {"--format=text", "--format=json", "--format=sarif"}) {
    const TRun One = Run({"--jobs=1", Format, "std.j", "big.j", "after.j"});
    const TRun Four = Run({"--jobs=4", Format, "std.j", "big.j", "after.j"});
    EXPECT_EQ(Four.Out, One.Out) << Format;
    EXPECT_EQ(Four.Err, One.Err) << Format;
    EXPECT_EQ(Four.Status, One.Status) << Format;
  }
  EXPECT_EQ(Run({"std.j", "big.j", "after.j"}).Err, "12021 errors in 3 files\n");
}

TEST_F(CliEach, UsageErrors) {
  TRun R = Run({"std.j", "--each"});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err, "torvane-check: no file given after --each\nTry 'torvane-check --help'.\n");
  R = Run({"std.j", "--each", "a.j", "--each", "b.j"});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err, "torvane-check: --each may be given once\nTry 'torvane-check --help'.\n");
  for (const char* Jobs : {"--jobs=0", "--jobs=x", "--jobs=", "--jobs=1025"}) {
    R = Run({Jobs, "std.j", "--each", "a.j"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "torvane-check: unknown option '" + std::string(Jobs) + "'\nTry 'torvane-check --help'.\n");
  }
  Write("--each", "globals\nendglobals\n");
  EXPECT_EQ(Run({"--each", "--", "--each"}).Err, "--each: 0 errors\n0 errors in 1 file\n")
      << "after --, --each is a file";
}

// Every corpus map after the standard files, in one process, reports what
// a process of its own reports.
TEST_F(CliEach, CorpusMapsInOneRunAsInARunEach) {
  const fs::path Corpus = TORVANE_CORPUS;
  if (!fs::exists(Corpus / "maps")) GTEST_SKIP() << "no corpus at " << Corpus;
  for (const char* Format : {"--format=text", "--format=json"}) {
    SCOPED_TRACE(Format);
    std::vector<std::string> Args = {Format, (Corpus / "std/common.j").string(),
                                     (Corpus / "std/Blizzard.j").string(), "--each"};
    std::vector<json> Separate;
    std::string SeparateText;
    for (const auto& Map : fs::directory_iterator(Corpus / "maps")) {
      Args.push_back(Map.path().string());
      TRun Alone = Run({Format, Args[1], Args[2], Map.path().string()});
      if (std::string(Format) == "--format=json")
        Separate.push_back(json::parse(Alone.Out)["files"][2]);
      else
        SeparateText += Alone.Out;
    }
    TRun Each = Run(Args);
    EXPECT_EQ(Each.Status, 1);
    if (std::string(Format) == "--format=json") {
      json Files = json::parse(Each.Out)["files"];
      ASSERT_EQ(Files.size(), Separate.size() + 2);
      for (size_t I = 0; I < Separate.size(); ++I) EXPECT_EQ(Files[I + 2], Separate[I]);
    } else {
      EXPECT_EQ(Each.Out, SeparateText);
    }
  }
}

}  // namespace
}  // namespace torvane::test
