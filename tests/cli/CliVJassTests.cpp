// torvane-check over vJass: choosing the dialect, one program of many files,
// imports and macro bodies reported in the files that hold their text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CliVJass : public ::testing::Test {
 protected:
  TRun Run(const std::vector<std::string>& Args) { return RunCheck(Args, "", Files.Path, Scratch.Path); }
  void Write(const std::string& Name, const std::string& Text) {
    fs::create_directories((Files.Path / Name).parent_path());
    WriteFile(Files.Path / Name, Text);
  }

  TScratchDir Scratch;
  TScratchDir Files;
};

const char* const Library =
    "library Greeting requires Words\n"
    "    function Greet takes nothing returns string\n"
    "        return Hello()\n"
    "    endfunction\n"
    "endlibrary\n";

const char* const Words =
    "library Words\n"
    "    function Hello takes nothing returns string\n"
    "        return \"hello\"\n"
    "    endfunction\n"
    "endlibrary\n";

TEST_F(CliVJass, TheDialectComesFromTheNameOrTheOption) {
  Write("std/common.j", "type handle2 extends handle\n");
  Write("greeting.vj", std::string(Library) + Words);
  Write("greeting.j", std::string(Library) + Words);
  // One program of the vJass files: the library and its requirement.
  TRun VJass = Run({"std/common.j", "greeting.vj"});
  EXPECT_EQ(VJass.Status, 0) << VJass.Out;
  EXPECT_EQ(VJass.Err, "0 errors in 2 files\n");
  EXPECT_EQ(Run({"--dialect=vjass", "std/common.j", "greeting.j"}).Status, 0);
  // Plain JASS knows no library.
  TRun Jass = Run({"greeting.j"});
  EXPECT_EQ(Jass.Status, 1);
  EXPECT_EQ(Jass.Out.rfind("greeting.j:1:1: error: Unexpected 'library' (identifier)\n", 0), 0u) << Jass.Out;
  TRun Forced = Run({"--dialect=jass", "greeting.vj"});
  EXPECT_EQ(Forced.Status, 1);
  EXPECT_EQ(Forced.Out.rfind("greeting.vj:1:1: error: Unexpected 'library' (identifier)\n", 0), 0u) << Forced.Out;
  // With --dialect=vjass the standard files stay plain JASS.
  Write("std/Blizzard.j", "library NotHere\nendlibrary\n");
  TRun Standard = Run({"--dialect=vjass", "std/Blizzard.j", "greeting.j"});
  EXPECT_EQ(Standard.Out.rfind("std/Blizzard.j:1:1: error: Unexpected 'library' (identifier)\n", 0), 0u)
      << Standard.Out;
  // And so do AI scripts, whatever their name.
  Write("town.ai", "library Town\nendlibrary\n");
  TRun Ai = Run({"--dialect=vjass", "town.ai"});
  EXPECT_EQ(Ai.Out.rfind("town.ai:1:1: error: Unexpected 'library' (identifier)\n", 0), 0u) << Ai.Out;
}

TEST_F(CliVJass, TheFilesOfARunAreOneProgram) {
  Write("greeting.vj", Library);
  Write("words.vj", Words);
  EXPECT_EQ(Run({"greeting.vj", "words.vj"}).Status, 0);
  TRun Alone = Run({"greeting.vj"});
  EXPECT_EQ(Alone.Status, 1);
  EXPECT_EQ(Alone.Out,
            "greeting.vj:1:27: error: Required library 'Words' does not exist\n"
            "greeting.vj:3:16: error: Undeclared identifier 'Hello'\n");
}

TEST_F(CliVJass, ImportsAndMacroBodiesAreReportedInTheirFiles) {
  Write("main.vj",
        "//! import \"parts/macros.j\"\n"
        "//! import \"shared.j\"\n"
        "//! runtextmacro Getter(\"Count\")\n");
  Write("parts/macros.j",
        "//! textmacro Getter takes NAME\n"
        "function Get$NAME$ takes nothing returns integer\n"
        "    return udg_$NAME$\n"
        "endfunction\n"
        "//! endtextmacro\n");
  Write("include/shared.j", "function Shared takes nothing returns nothing\n    call Missing()\nendfunction\n");
  TRun Text = Run({"--import-path", "include", "main.vj"});
  EXPECT_EQ(Text.Status, 1);
  EXPECT_EQ(Text.Out,
            "main.vj:3:1: error: textmacro Getter has errors\n"
            "main.vj:2:1: error: include/shared.j has errors\n"
            "include/shared.j:2:10: error: Undeclared identifier 'Missing'\n"
            "parts/macros.j:3:12: error: in textmacro Getter: Undeclared identifier 'udg_Count'\n");
  EXPECT_EQ(Text.Err, "4 errors in 1 file\n");
  json Report = json::parse(Run({"--format=json", "--import-path=include", "main.vj"}).Out);
  const json& Children = Report["files"][0]["children"];
  ASSERT_EQ(Children.size(), 3u);
  EXPECT_EQ(Children[1]["name"], "include/shared.j");
  EXPECT_EQ(Children[1]["errors"][0]["path"], "include/shared.j");
  EXPECT_EQ(Children[1]["errors"][0]["line"], 2);
  EXPECT_EQ(Children[2]["name"], "textmacro Getter");
  EXPECT_EQ(Children[2]["errors"][0]["path"], "parts/macros.j");
  EXPECT_EQ(Children[2]["errors"][0]["line"], 3);
  EXPECT_EQ(Children[2]["errors"][0]["column"], 12);
  TRun Lost = Run({"main.vj"});
  EXPECT_EQ(Lost.Out.rfind("main.vj:2:1: error: Cannot find the imported file 'shared.j'\n", 0), 0u) << Lost.Out;
}

TEST_F(CliVJass, EachVJassFileIsAProgramOfItsOwn) {
  Write("std.j", "type handle2 extends handle\n");
  Write("a.vj", Library);
  Write("b.vj", std::string(Library) + Words);
  TRun Each = Run({"std.j", "--each", "a.vj", "b.vj", "a.vj"});
  EXPECT_EQ(Each.Err, "a.vj: 2 errors\nb.vj: 0 errors\na.vj: 2 errors\n4 errors in 4 files\n");
}

// A message quotes the text of the file that holds it, read in that file's
// encoding, not in the one of the file that imported it.
TEST_F(CliVJass, AnImportedFileIsQuotedInItsOwnEncoding) {
  Write("main.vj", "//! import \"utf8.j\"\n");
  Write("utf8.j", "// \xC3\xA9t\xC3\xA9\nfunction F takes nothing returns nothing\n    call \xC3\xA9()\nendfunction\n");
  TRun Text = Run({"main.vj"});
  EXPECT_NE(Text.Out.find("\nutf8.j:3:10: error: Invalid characters '\xC3\xA9'\n"), std::string::npos) << Text.Out;
  json Report = json::parse(Run({"--format=json", "main.vj"}).Out);
  EXPECT_EQ(Report["files"][0]["children"][0]["errors"][0]["message"], "Invalid characters '\xC3\xA9'");
}

// A project file names the run's files relative to its own folder, wherever
// the run starts: its standard files first, then what its patterns find, in
// the order of the patterns, less what a '!' pattern leaves out.
TEST_F(CliVJass, AProjectFileGivesTheFilesDialectAndImportPaths) {
  Write("map/std/common.j", "type handle2 extends handle\n");
  Write("map/src/greeting.j", Library);
  Write("map/src/old/broken.j", "library Broken requires Nothing\nendlibrary\n");
  Write("map/lib/words.j", Words);
  Write("map/first/use.j", "//! import \"words.j\"\n");
  Write("map/torvane.json",
        "{\"dialect\": \"vjass\", \"standardFiles\": [\"std/common.j\"],\n"
        " \"files\": [\"first/*.j\", \"src\", \"!src/old\", \"none/*.j\"], \"importPaths\": [\"lib\"]}\n");
  TRun R = Run({"--project", "map/torvane.json"});
  EXPECT_EQ(R.Status, 0) << R.Out;
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(R.Err, "map/torvane.json: 'none/*.j' in 'files' matches no file\n0 errors in 3 files\n");
  json Report =
      json::parse(RunCheck({"--format=json", "--project=torvane.json"}, "", Files.Path / "map", Scratch.Path).Out);
  std::vector<std::string> Paths;
  for (const json& File : Report["files"]) Paths.push_back(File["path"]);
  EXPECT_EQ(Paths, (std::vector<std::string>{"std/common.j", "first/use.j", "src/greeting.j"}));
  EXPECT_EQ(Report["notices"],
            json::parse(R"([{"path": "torvane.json", "message": "'none/*.j' in 'files' matches no file"}])"));

  // Without "files", every script below the folder; in the dialect "auto", a
  // .j file is vJass when it starts a vJass block, so that the library with
  // the missing requirement is found, and the plain one stays JASS.
  Write("map/torvane.json", "{\"standardFiles\": [\"std/common.j\"]}");
  Write("map/plain.j", "function P takes nothing returns nothing\n    call Q()\nendfunction\n");
  R = Run({"--project", "map/torvane.json"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out,
            "map/plain.j:2:10: error: Undeclared identifier 'Q'\n"
            "map/first/use.j:1:1: error: Cannot find the imported file 'words.j'\n"
            "map/src/old/broken.j:1:25: error: Required library 'Nothing' does not exist\n");
}

TEST_F(CliVJass, AWrongProjectFileIsReportedWhereItIsWrong) {
  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  };
  Write("p/torvane.json", "{\n  \"files\": [\"src\"],\n  \"dialect\": \"VJASS\"\n}\n");
  Write("a.j", "");
  const Case Cases[] = {
      {{"--project", "p/torvane.json"},
       "torvane-check: p/torvane.json:3:14: Expected \"auto\", \"jass\" or \"vjass\" for 'dialect', but found "
       "\"VJASS\"\n"},
      {{"--project", "nosuch.json"}, "torvane-check: nosuch.json: No such file or directory\n"},
      {{"--project", "p/torvane.json", "a.j"},
       "torvane-check: --project checks the project's files: give no file and no --each with it\n"
       "Try 'torvane-check --help'.\n"},
  };
  for (const Case& C : Cases) {
    TRun R = Run(C.Args);
    EXPECT_EQ(R.Status, 2) << C.Args[1];
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, C.Err);
  }
}

}  // namespace
}  // namespace torvane::test
