// torvane-check over map archives made here with StormLib, and the archive
// reader it starts.
#include <pty.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "MakeArchive.h"
#include "MakeTriggers.h"
#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string Common = "type agent extends handle\ntype unit extends agent\n";
const std::string Script = "globals\n    unit Hero = null\n    integer Count = \"text\"\nendglobals\n";

class CliArchive : public ::testing::Test {
 protected:
  // Runs in the folder of the archives, so they print as their names.
  TRun Run(const std::vector<std::string>& Args, const std::string& Input = "") {
    return RunCheck(Args, Input, Files.Path, Scratch.Path);
  }
  void Make(const std::string& Name, const std::vector<TArchived>& Archived, bool MapHeader = true) {
    ASSERT_FALSE(MakeArchive(Files.Path / Name, Archived, true, MapHeader).empty());
  }

  TScratchDir Scratch;
  TScratchDir Files;
};

TEST_F(CliArchive, AnArchiveStandsForItsScriptNamedInsideIt) {
  WriteFile(Files.Path / "common.j", Common);
  Make("map.w3x", {{"war3map.j", Script}});
  Make("decoy.w3m", {{"war3map.j", "//\n"}, {"scripts\\war3map.j", Script, MPQ_COMPRESSION_BZIP2}});
  Make("named-as-text.txt", {{"war3map.j", Script}}, false);
  TRun R = Run({"common.j", "map.w3x", "decoy.w3m", "named-as-text.txt"});
  EXPECT_EQ(R.Status, 1) << R.Err;
  EXPECT_EQ(R.Out,
            "map.w3x:war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n"
            "decoy.w3m:scripts\\war3map.j:2:10: error: 'Hero' has already been declared as a variable\n"
            "decoy.w3m:scripts\\war3map.j:3:13: error: 'Count' has already been declared as a variable\n"
            "decoy.w3m:scripts\\war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n"
            "named-as-text.txt:war3map.j:2:10: error: 'Hero' has already been declared as a variable\n"
            "named-as-text.txt:war3map.j:3:13: error: 'Count' has already been declared as a variable\n"
            "named-as-text.txt:war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n");

  R = Run({"--format=json", "common.j", "map.w3x"});
  json Report = json::parse(R.Out);
  EXPECT_EQ(Report["files"][1]["path"], "map.w3x:war3map.j");
  EXPECT_EQ(Report["files"][1]["errors"][0]["offset"], 49);
}

TEST_F(CliArchive, BadArchivesAreRefusedAndTheRunGoesOn) {
  Make("good.w3x", {{"war3map.j", Script}});
  const std::string Good = ReadFile(Files.Path / "good.w3x");
  WriteFile(Files.Path / "cut.w3x", Good.substr(0, Good.size() / 2));
  WriteFile(Files.Path / "fake.w3x", Script);
  Make("empty.w3m", {{"war3map.w3e", "x"}});
  WriteFile(Files.Path / "last.j", "globals\n    integer x = 1.5\nendglobals\n");
  TRun R = Run({"fake.w3x", "cut.w3x", "empty.w3m", "last.j"});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err,
            "torvane-check: fake.w3x: not a map archive\n"
            "torvane-check: cut.w3x: damaged map archive (its header or tables cannot be read)\n"
            "torvane-check: empty.w3m: no war3map.j inside\n"
            "1 error in 1 file\n");
  EXPECT_EQ(R.Out, "last.j:2:17: error: Unable to convert type 'real constant' to type 'integer'\n");

  R = Run({"-"}, Good);
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err, "torvane-check: <stdin>: a map archive is read from a file, not from standard input\n"
                   "0 errors in 0 files\n");
  // The limit holds for the script inside too.
  Make("long.w3x", {{"war3map.j", std::string(100000, '/') + "\n"}});
  R = Run({"--max-size=20000", "long.w3x"});
  EXPECT_EQ(R.Err, "torvane-check: long.w3x: war3map.j: larger than 20000 bytes\n0 errors in 0 files\n");
}

TEST_F(CliArchive, MapStdChecksAMapAfterItsOwnStandardFiles) {
  WriteFile(Files.Path / "common.j", "type agent extends handle\n");
  Make("own.w3x", {{"war3map.j", Script}, {"scripts\\common.j", Common}});
  TRun R = Run({"--map-std", "common.j", "own.w3x"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "own.w3x:war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n");
  EXPECT_EQ(R.Err, "own.w3x: checked after its own scripts\\common.j\n1 error in 3 files\n");

  R = Run({"--format=json", "--map-std", "common.j", "own.w3x"});
  json Report = json::parse(R.Out), Paths = json::array();
  for (const json& File : Report["files"]) Paths.push_back(File["path"]);
  EXPECT_EQ(Paths, json({"common.j", "own.w3x:scripts\\common.j", "own.w3x:war3map.j"}));

  // Without the option the given ones are used: there is no unit.
  R = Run({"common.j", "own.w3x"});
  EXPECT_EQ(R.Out.rfind("own.w3x:war3map.j:2:5: error: ", 0), 0u) << R.Out;
  EXPECT_EQ(R.Err, "2 errors in 2 files\n");
}

TEST_F(CliArchive, SarifNestsTheScriptInTheArchivesArtifact) {
  Make("map.w3x", {{"scripts\\war3map.j", Script}, {"scripts\\common.j", Common}});
  WriteFile(Files.Path / "plain.j", "globals\n    integer x = 1.5\nendglobals\n");
  TRun R = Run({"--format=sarif", "--map-std", "map.w3x", "plain.j"});
  EXPECT_EQ(R.Status, 1) << R.Err;
  json Run = json::parse(R.Out)["runs"][0];
  EXPECT_EQ(Run["artifacts"], json::parse(R"([
    {"location": {"uri": "map.w3x", "uriBaseId": "%SRCROOT%"}},
    {"location": {"uri": "scripts/common.j"}, "parentIndex": 0},
    {"location": {"uri": "scripts/war3map.j"}, "parentIndex": 0}])"));
  ASSERT_EQ(Run["results"].size(), 2u);
  EXPECT_EQ(Run["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"],
            json::parse(R"({"uri": "scripts/war3map.j", "index": 2})"));
  EXPECT_EQ(Run["results"][1]["locations"][0]["physicalLocation"]["artifactLocation"],
            json::parse(R"({"uri": "plain.j", "uriBaseId": "%SRCROOT%"})"));
}

// With --each every archive is checked after the standard file alone, so
// the same script in two archives redeclares nothing; a bad one is refused
// in its place and one with its own standard files gets a scope of its own.
TEST_F(CliArchive, EachArchiveAfterTheStandardFilesInOneDocument) {
  WriteFile(Files.Path / "common.j", Common);
  Make("a.w3x", {{"war3map.j", Script}});
  WriteFile(Files.Path / "fake.w3x", Script);
  Make("b.w3m", {{"scripts\\war3map.j", Script}});
  Make("own.w3x", {{"war3map.j", Script}, {"scripts\\common.j", Common}});
  const std::vector<std::string> Args = {"--map-std", "common.j", "--each", "a.w3x", "fake.w3x", "b.w3m", "own.w3x"};
  TRun R = Run(Args);
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Out,
            "a.w3x:war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n"
            "b.w3m:scripts\\war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n"
            "own.w3x:war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n");
  EXPECT_EQ(R.Err,
            "a.w3x: 1 error\n"
            "torvane-check: fake.w3x: not a map archive\n"
            "b.w3m: 1 error\n"
            "own.w3x: checked after its own scripts\\common.j\n"
            "own.w3x: 1 error\n"
            "3 errors in 5 files\n");

  std::vector<std::string> Sarif = Args;
  Sarif.insert(Sarif.begin(), "--format=sarif");
  json Log = json::parse(Run(Sarif).Out)["runs"][0];
  std::vector<std::string> Owners;
  for (const json& Result : Log["results"]) {
    const json& Artifact = Log["artifacts"][Result["locations"][0]["physicalLocation"]["artifactLocation"]["index"].get<size_t>()];
    Owners.push_back(Log["artifacts"][Artifact["parentIndex"].get<size_t>()]["location"]["uri"]);
  }
  EXPECT_EQ(Owners, std::vector<std::string>({"a.w3x", "b.w3m", "own.w3x"}));
}

// In a vJass check a map archive stands for its triggers' program, each
// trigger a file named inside the archive, on its own and with --each; one
// without triggers for its script, which standard error says.
TEST_F(CliArchive, AVJassCheckTakesTheTriggersOfAnArchive) {
  WriteFile(Files.Path / "common.j", Common);
  const std::vector<TMadeTrigger> Triggers = {
      {"Lib", "library Lib requires Other\r\nfunction F takes nothing returns unit\r\n    return 1\r\nendfunction\r\nendlibrary\r\n"},
      {"Demo", "scope Demo\r\nfunction G takes nothing returns nothing\r\n    call F()\r\nendfunction\r\nendscope\r\n"},
  };
  Make("map.w3x", {{"war3map.j", Script}, {"war3map.wct", MakeWct(1, "", Triggers)},
                   {"war3map.wtg", MakeWtg(7, Triggers)}});
  Make("plain.w3x", {{"war3map.j", Script}});
  const std::string Expected =
      "map.w3x:war3map.wct:Lib:1:22: error: Required library 'Other' does not exist\n"
      "map.w3x:war3map.wct:Lib:3:12: error: Unable to convert type 'integer constant' to type 'unit'\n"
      "plain.w3x:war3map.j:3:21: error: Unable to convert type 'string constant' to type 'integer'\n";
  TRun R = Run({"--dialect=vjass", "common.j", "map.w3x", "plain.w3x"});
  EXPECT_EQ(R.Status, 1) << R.Err;
  EXPECT_EQ(R.Out, Expected);
  EXPECT_EQ(R.Err, "plain.w3x: no war3map.wct inside: its war3map.j is checked instead\n3 errors in 4 files\n");

  R = Run({"--dialect=vjass", "common.j", "--each", "map.w3x", "plain.w3x"});
  EXPECT_EQ(R.Out, Expected);
  EXPECT_EQ(R.Err, "map.w3x: 2 errors\nplain.w3x: no war3map.wct inside: its war3map.j is checked instead\n"
                   "plain.w3x: 1 error\n3 errors in 4 files\n");

  json Report = json::parse(Run({"--format=json", "--dialect=vjass", "common.j", "map.w3x", "plain.w3x"}).Out);
  EXPECT_EQ(Report["files"][1]["path"], "map.w3x:war3map.wct:Lib");
  EXPECT_EQ(Report["files"][2]["path"], "map.w3x:war3map.wct:Demo");
  EXPECT_EQ(Report["files"][3]["path"], "plain.w3x:war3map.j");
  EXPECT_EQ(Report["notices"], json::parse(R"([{"path": "plain.w3x",
      "message": "no war3map.wct inside: its war3map.j is checked instead"}])"));

  // In SARIF each trigger is an artifact inside its archive's, and the
  // fallback a notification of level note, which fails nothing.
  json Log = json::parse(Run({"--format=sarif", "--dialect=vjass", "common.j", "map.w3x", "plain.w3x"}).Out);
  const json& Sarif = Log["runs"][0];
  std::vector<std::string> Located;
  for (const json& Result : Sarif["results"]) {
    const json& Artifact = Result["locations"][0]["physicalLocation"]["artifactLocation"];
    const json& Own = Sarif["artifacts"][Artifact["index"].get<size_t>()];
    const json& Parent = Sarif["artifacts"][Own["parentIndex"].get<size_t>()];
    Located.push_back(Parent["location"]["uri"].get<std::string>() + ":" + Artifact["uri"].get<std::string>() + ":" +
                      std::to_string(Result["locations"][0]["physicalLocation"]["region"]["startLine"].get<int>()));
  }
  EXPECT_EQ(Located, (std::vector<std::string>{"map.w3x:war3map.wct%3ALib:1", "map.w3x:war3map.wct%3ALib:3",
                                               "plain.w3x:war3map.j:3"}));
  const json& Invocation = Sarif["invocations"][0];
  EXPECT_TRUE(Invocation["executionSuccessful"]);
  ASSERT_EQ(Invocation["toolExecutionNotifications"].size(), 1u);
  EXPECT_EQ(Invocation["toolExecutionNotifications"][0]["level"], "note");
  EXPECT_EQ(Invocation["toolExecutionNotifications"][0]["message"]["text"],
            "no war3map.wct inside: its war3map.j is checked instead");
}

// A corpus map reports the same inside an archive as on its own, in every
// format but for its name.
TEST_F(CliArchive, ACorpusMapReportsTheSameAsAFileAndFromItsArchive) {
  const fs::path Corpus = TORVANE_CORPUS;
  if (!fs::exists(Corpus / "maps")) GTEST_SKIP() << "no corpus at " << Corpus;
  for (const char* Name : {"5211dota", "defendwintercastle", "tribute-alliance"}) {
    SCOPED_TRACE(Name);
    const fs::path Map = Corpus / "maps" / (std::string(Name) + ".j");
    Make("map.w3x", {{"war3map.j", ReadFile(Map)}});
    for (const char* Format : {"--format=text", "--format=json"}) {
      const std::vector<std::string> Std = {(Corpus / "std/common.j").string(),
                                            (Corpus / "std/Blizzard.j").string()};
      std::vector<std::string> AsFile = Std, AsArchive = Std;
      AsFile.insert(AsFile.begin(), Format);
      AsArchive.insert(AsArchive.begin(), Format);
      AsFile.push_back(Map.string());
      AsArchive.push_back("map.w3x");
      TRun File = Run(AsFile), Archived = Run(AsArchive);
      EXPECT_EQ(File.Status, Archived.Status);
      std::string Expected = File.Out;
      for (size_t At; (At = Expected.find(Map.string())) != std::string::npos;)
        Expected.replace(At, Map.string().size(), "map.w3x:war3map.j");
      EXPECT_EQ(Archived.Out, Expected);
    }
  }
}

// Runs the built map reader as a user would by hand, with standard input
// from Archive and standard output a terminal or a file.
TRun RunReader(const std::vector<std::string>& Args, const fs::path& Archive, bool Terminal,
               const fs::path& Scratch) {
  int Master = -1, Slave = -1;
  if (Terminal && openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, Archive.c_str(), O_RDONLY, 0);
  if (Terminal)
    posix_spawn_file_actions_adddup2(&Actions, Slave, 1);
  else
    posix_spawn_file_actions_addopen(&Actions, 1, (Scratch / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, (Scratch / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> Command = {TORVANE_MAP_READER};
  Command.insert(Command.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& Arg : Command) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  UseSanitizerOptionsInChildren();
  pid_t Pid;
  const int Failed = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed) throw std::runtime_error("cannot start the map reader");
  int Status = 0;
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  TRun Result{WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status), "", ReadFile(Scratch / "stderr"), 0,
              false};
  if (Terminal) {
    close(Slave);
    char Bytes[4096];
    fcntl(Master, F_SETFL, O_NONBLOCK);
    for (ssize_t Got; (Got = read(Master, Bytes, sizeof Bytes)) > 0;) Result.Out.append(Bytes, size_t(Got));
    close(Master);
  } else {
    Result.Out = ReadFile(Scratch / "stdout");
  }
  return Result;
}

// The reader's answer is binary, for the program that starts it: run by
// hand, on a terminal or without the arguments that program gives it, it
// says what it is and writes nothing else.
TEST_F(CliArchive, TheMapReaderRunByHandSaysWhatItIs) {
  Make("map.w3x", {{"war3map.j", Script}});
  const fs::path Archive = Files.Path / "map.w3x";
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    bool Terminal;
  } Cases[] = {
      {"no arguments", {}, false},
      {"no limit", {"war3map.j"}, false},
      {"no name to read", {"--max-size=100000"}, false},
      {"an option of its own", {"--help"}, false},
      {"a terminal", {"--max-size=100000", "war3map.j"}, true},
      {"the triggers without a limit", {"--triggers", "war3map.j"}, false},
      {"the triggers on a terminal", {"--max-size=100000", "--triggers"}, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRun R = RunReader(C.Args, Archive, C.Terminal, Scratch.Path);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err.rfind("torvane-map-reader is a part of torvane-check and torvane-workbench", 0), 0u) << R.Err;
  }
  // As torvane-check runs it, it answers, asked for the triggers or not.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--max-size=100000", "war3map.j"}, {"--max-size=100000", "--triggers", "war3map.j"}}) {
    TRun Answer = RunReader(Args, Archive, false, Scratch.Path);
    EXPECT_EQ(Answer.Status, 0) << Answer.Err;
    EXPECT_NE(Answer.Out.find(Script), std::string::npos);
  }
  TRun Triggers = RunReader({"--max-size=100000", "--triggers"}, Archive, false, Scratch.Path);
  EXPECT_EQ(Triggers.Status, 0) << Triggers.Err;
  EXPECT_EQ(Triggers.Err, "");
}

}  // namespace
}  // namespace torvane::test
