// torvane-check end to end: the built program run over small scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Fixtures = TORVANE_CLI_FIXTURES;

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

// The text that "//!" on the given 0-based line of the root opens.
std::string ChildText(int DirectiveLine) {
  return "Hello,\n\nThis is a dummy child with errors.\nYou found this on line " +
         std::to_string(DirectiveLine) + " on Test.";
}

class CliTest : public ::testing::Test {
 protected:
  // Runs in the fixtures directory, so fixture paths print as their names.
  TRun Run(const std::vector<std::string>& Args, const std::string& Input = "") {
    return RunCheck(Args, Input, Fixtures, Scratch.Path);
  }
  // A file in a scratch directory; returns its absolute path.
  std::string MakeFile(const std::string& Name, const std::string& Bytes) {
    fs::path Path = Files.Path / Name;
    WriteFile(Path, Bytes);
    return Path.string();
  }

  TScratchDir Scratch;  // captured streams
  TScratchDir Files;    // scripts made by a test
};

TEST_F(CliTest, CleanScriptPrintsNothingAndExitsZero) {
  TRun R = Run({"clean.j"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(R.Err, "0 errors in 1 file\n");
}

TEST_F(CliTest, TextOutputListsRootThenChildrenInTextOrder) {
  TRun R = Run({"mistakes.j"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err, "42 errors in 1 file\n");
  std::vector<std::string> L = Lines(R.Out);
  ASSERT_EQ(L.size(), 42u);
  // The owner's list ends with one marker per child, the newest child first.
  EXPECT_EQ(L[0], "mistakes.j:2:21: error: Unable to convert type 'string constant' to type 'integer'");
  EXPECT_EQ(L[1], "mistakes.j:8:10: error: Undeclared identifier 'Tock'");
  EXPECT_EQ(L[2], "mistakes.j:10:1: error: Some command has errors");
  EXPECT_EQ(L[3], "mistakes.j:5:1: error: Some command has errors");
  // Then each child's own diagnostics at its directive, first directive first.
  EXPECT_EQ(L[4], "mistakes.j:5:1: error: in Some command at 1:1: Unexpected 'Hello' (identifier)");
  EXPECT_EQ(L[5], "mistakes.j:5:1: error: in Some command at 1:6: Unexpected 'comma'");
  EXPECT_EQ(L[19], "mistakes.j:5:1: error: in Some command at 4:24: Unexpected '4' (number)");
  EXPECT_EQ(L[23], "mistakes.j:10:1: error: in Some command at 1:1: Unexpected 'Hello' (identifier)");
  EXPECT_EQ(L[38], "mistakes.j:10:1: error: in Some command at 4:24: Unexpected '9' (number)");
  for (size_t I = 4; I < L.size(); ++I)
    EXPECT_EQ(L[I].rfind(I < 23 ? "mistakes.j:5:1: error: in Some command at "
                                : "mistakes.j:10:1: error: in Some command at ", 0),
              0u)
        << L[I];
}

TEST_F(CliTest, JsonOutputLocatesEveryDiagnosticInItsOwnText) {
  TRun R = Run({"--format=json", "mistakes.j"});
  EXPECT_EQ(R.Status, 1);
  json Doc = json::parse(R.Out);
  ASSERT_EQ(Doc["files"].size(), 1u);
  const json& File = Doc["files"][0];
  EXPECT_EQ(File["path"], "mistakes.j");

  std::string Text = ReadFile(Fixtures / "mistakes.j");
  struct Expect {
    const char* Kind;
    int Line, Column;
    std::string Marked;
    const char* Message;
  };
  std::vector<Expect> Root = {
      {"eiConvertType", 2, 21, "\"none\"", "Unable to convert type 'string constant' to type 'integer'"},
      {"eiUndeclaredIdentifier", 8, 10, "Tock", "Undeclared identifier 'Tock'"},
      {"eiChildErrors", 10, 1, "//! and again", "Some command has errors"},
      {"eiChildErrors", 5, 1, "//! do something", "Some command has errors"},
  };
  ASSERT_EQ(File["errors"].size(), Root.size());
  for (size_t I = 0; I < Root.size(); ++I) {
    const json& E = File["errors"][I];
    EXPECT_EQ(E["kind"], Root[I].Kind);
    EXPECT_EQ(E["line"], Root[I].Line);
    EXPECT_EQ(E["column"], Root[I].Column);
    EXPECT_EQ(Text.substr(E["offset"], E["length"]), Root[I].Marked);
    EXPECT_EQ(E["message"], Root[I].Message);
  }

  // Children in the order of their directives, each with offsets into its own text.
  const json& Children = File["children"];
  ASSERT_EQ(Children.size(), 2u);
  int DirectiveLines[] = {5, 10};
  const char* Directives[] = {"//! do something", "//! and again"};
  for (int C = 0; C < 2; ++C) {
    const json& Child = Children[C];
    EXPECT_EQ(Child["name"], "Some command");
    EXPECT_EQ(Child["line"], DirectiveLines[C]);
    EXPECT_EQ(Child["column"], 1);
    EXPECT_EQ(Text.substr(Child["offset"], Child["length"]), Directives[C]);
    EXPECT_EQ(Child["children"], json::array());
    // Every word and mark of the child's text is unexpected at top level.
    std::string Own = ChildText(DirectiveLines[C] - 1);
    std::vector<std::string> Marked = {"Hello", ",", "This", "is", "a", "dummy", "child",
                                       "with", "errors", ".", "You", "found", "this", "on",
                                       "line", std::to_string(DirectiveLines[C] - 1), "on",
                                       "Test", "."};
    const json& Errors = Child["errors"];
    ASSERT_EQ(Errors.size(), Marked.size());
    for (size_t I = 0; I < Marked.size(); ++I) {
      const json& E = Errors[I];
      EXPECT_EQ(E["kind"], "eiUnexpectedToken");
      size_t Offset = E["offset"];
      EXPECT_EQ(Own.substr(Offset, E["length"]), Marked[I]);
      size_t LineStart = Offset == 0 ? 0 : Own.rfind('\n', Offset - 1) + 1;  // npos + 1 is 0
      EXPECT_EQ(E["line"], 1 + std::count(Own.begin(), Own.begin() + Offset, '\n'));
      EXPECT_EQ(E["column"], Offset - LineStart + 1);
    }
    EXPECT_EQ(Errors[0]["message"], "Unexpected 'Hello' (identifier)");
    EXPECT_EQ(Errors[1]["message"], "Unexpected 'comma'");
  }
}

// Each "// oops: WHY => at "TEXT": MESSAGE" comment of Demo.j announces the
// diagnostic MESSAGE at the first TEXT on the lines after it; the child that
// the "//!" line opens has errors of its own.
std::vector<std::string> AnnouncedInDemo(const std::string& Demo) {
  const std::string Oops = "// oops: ", At = " => at \"", Then = "\": ";
  std::vector<std::string> Text = Lines(Demo), Announced;
  std::string Child;
  for (size_t I = 0; I < Text.size(); ++I) {
    const std::string& Line = Text[I];
    if (Line.rfind("//! ", 0) == 0)
      Child = "Demo.j:" + std::to_string(I + 1) + ":1: error: Some command has errors";
    const size_t Comment = Line.find(Oops);
    if (Comment == std::string::npos) continue;
    const size_t Where = Line.find(At, Comment);
    const size_t Message = Where == std::string::npos ? Where : Line.find(Then, Where + At.size());
    if (Message == std::string::npos) {
      ADD_FAILURE() << "Demo.j:" << I + 1 << ": an oops comment without \"=> at \"TEXT\": MESSAGE\"";
      continue;
    }
    const std::string Marked = Line.substr(Where + At.size(), Message - Where - At.size());
    size_t Next = I + 1, Column = std::string::npos;
    for (; Next < Text.size() && (Column = Text[Next].find(Marked)) == std::string::npos;) ++Next;
    EXPECT_LT(Next, Text.size()) << "no \"" << Marked << "\" after Demo.j:" << I + 1;
    Announced.push_back("Demo.j:" + std::to_string(Next + 1) + ":" + std::to_string(Column + 1) +
                        ": error: " + Line.substr(Message + Then.size()));
  }
  Announced.push_back(Child);
  return Announced;
}

TEST_F(CliTest, DemoShowsItsDeliberateMistakes) {
  TRun R = RunCheck({"Demo.j"}, "", fs::path(TORVANE_DEMO).parent_path(), Scratch.Path);
  EXPECT_EQ(R.Status, 1);
  std::vector<std::string> L = Lines(R.Out);
  std::vector<std::string> Own(L.begin(), std::find_if(L.begin(), L.end(), [](auto& Line) {
                                 return Line.find(": in Some command at ") != std::string::npos;
                               }));
  EXPECT_EQ(Own, AnnouncedInDemo(ReadFile(TORVANE_DEMO)));
  EXPECT_EQ(L.size(), Own.size() + 19);
}

TEST_F(CliTest, FilesAreCheckedInOrderInOneScope) {
  // uses.j calls a function of base.j and declares one of its names again.
  TRun Alone = Run({"uses.j"});
  EXPECT_EQ(Alone.Out, "uses.j:6:10: error: Undeclared identifier 'AddScore'\n");
  TRun Both = Run({"base.j", "uses.j"});
  EXPECT_EQ(Both.Status, 1);
  EXPECT_EQ(Both.Out, "uses.j:2:10: error: 'score' has already been declared as a variable\n");
  EXPECT_EQ(Both.Err, "1 error in 2 files\n");
  // The other way round, base.j's names clash with those of uses.j.
  TRun Reversed = Run({"uses.j", "base.j"});
  EXPECT_EQ(Reversed.Out,
            "uses.j:6:10: error: Undeclared identifier 'AddScore'\n"
            "base.j:2:13: error: 'score' has already been declared as a variable\n");
}

TEST_F(CliTest, StandardInputIsAFileNamedStdin) {
  std::string Uses = ReadFile(Fixtures / "uses.j");
  TRun R = Run({"base.j", "-"}, Uses);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "<stdin>:2:10: error: 'score' has already been declared as a variable\n");
  TRun J = Run({"--format=json", "-"}, Uses);
  EXPECT_EQ(json::parse(J.Out)["files"][0]["path"], "<stdin>");
  // Also where it cannot be read.
  TRun Dir = RunCheck({"-", "clean.j"}, "", Fixtures, Scratch.Path, Files.Path);
  EXPECT_EQ(Dir.Status, 2);
  EXPECT_EQ(Dir.Err, "torvane-check: <stdin>: Is a directory\n0 errors in 1 file\n");
}

TEST_F(CliTest, ExitStatusAndUsageErrors) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Err;  // what standard error begins with
  };
  std::vector<Case> Cases = {
      {{"clean.j"}, 0, "0 errors in 1 file\n"},
      {{"clean.j", "mistakes.j"}, 1, "42 errors in 2 files\n"},
      {{"--format=text", "clean.j"}, 0, "0 errors"},
      {{}, 2, "torvane-check: no file given\n"},
      {{"--format=json"}, 2, "torvane-check: no file given\n"},
      {{"--bogus", "clean.j"}, 2, "torvane-check: unknown option '--bogus'\n"},
      {{"clean.j", "-x"}, 2, "torvane-check: unknown option '-x'\n"},
      {{"--format=xml", "clean.j"}, 2, "torvane-check: unknown option '--format=xml'\n"},
      {{"--", "--help"}, 2, "torvane-check: --help: No such file or directory\n"},
      {{"--max-size=", "clean.j"}, 2, "torvane-check: unknown option '--max-size='\n"},
      {{"--max-size=2147483648", "clean.j"}, 2, "torvane-check: unknown option '--max-size=2147483648'\n"},
      {{"--max-size=0", "clean.j"}, 2, "torvane-check: clean.j: larger than 0 bytes\n"},
  };
  for (const Case& C : Cases) {
    TRun R = Run(C.Args);
    std::string Shown = ::testing::PrintToString(C.Args);
    EXPECT_EQ(R.Status, C.Status) << Shown;
    EXPECT_EQ(R.Err.substr(0, C.Err.size()), C.Err) << Shown;
  }
}

// What the game runs is a warning: shown as such, counted apart, and a
// failure only with --warnings-as-errors.
TEST_F(CliTest, WarningsAreShownApartAndFailTheRunOnlyWhenAsked) {
  const std::string Doubtful = MakeFile("doubtful.j",
                                        "globals\ninteger array a\nendglobals\n"
                                        "function f takes boolean b returns boolean\n"
                                        "local integer a = 1\nreturn b == null\nendfunction\n");
  const std::string Wrong = MakeFile("wrong.j", "function g takes nothing returns integer\nreturn null\nendfunction\n");
  const std::string Standard = MakeFile("standard.j", "type unit extends handle\n");
  const std::string Shadow = Doubtful + ":5:15: warning: 'a' hides the variable of the same name";
  const std::string Null = Doubtful + ":6:13: warning: Unable to convert type 'null' to type 'boolean'";
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::vector<std::string> Out;
    std::string Err;
  };
  const std::vector<Case> Cases = {
      {{Doubtful}, 0, {Shadow, Null}, "0 errors and 2 warnings in 1 file\n"},
      {{"--warnings-as-errors", Doubtful}, 1, {Shadow, Null}, "0 errors and 2 warnings in 1 file\n"},
      {{"--no-warnings", Doubtful}, 0, {}, "0 errors in 1 file\n"},
      {{"--no-warnings", "--warnings-as-errors", Doubtful}, 0, {}, "0 errors in 1 file\n"},
      {{Doubtful, Wrong},
       1,
       {Shadow, Null, Wrong + ":2:8: error: Cannot return null from function 'g', which returns 'integer'"},
       "1 error and 2 warnings in 2 files\n"},
      {{Standard, "--each", Wrong, Doubtful},
       1,
       {Wrong + ":2:8: error: Cannot return null from function 'g', which returns 'integer'", Shadow, Null},
       Wrong + ": 1 error\n" + Doubtful + ": 0 errors and 2 warnings\n1 error and 2 warnings in 3 files\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Args));
    TRun R = Run(C.Args);
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(Lines(R.Out), C.Out);
    EXPECT_EQ(R.Err, C.Err);
  }
  TRun R = Run({"--format=json", Doubtful});
  const json Report = json::parse(R.Out);
  const json& Errors = Report["files"][0]["errors"];
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0]["kind"], "eiShadowing");
  EXPECT_EQ(Errors[0]["severity"], "warning");
  EXPECT_EQ(Errors[1]["kind"], "eiConvertType");
  EXPECT_EQ(Errors[1]["severity"], "warning");
}

TEST_F(CliTest, HelpAndVersion) {
  TRun Help = Run({"--help"});
  EXPECT_EQ(Help.Status, 0);
  // Both forms take every option.
  EXPECT_EQ(Help.Out.rfind("Usage: torvane-check [OPTION...] [--] FILE...\n"
                           "       torvane-check [OPTION...] STANDARD-FILE... --each FILE...\n",
                           0),
            0u);
  TRun Version = Run({"--version", "nosuch.j"});
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out, "torvane-check " TORVANE_VERSION "\n");
}

TEST_F(CliTest, UnreadableFilesAreReportedAndTheOthersStillChecked) {
  std::string Dir = Files.Path.string();
  TRun R = Run({"nosuch.j", Dir, "uses.j", "clean.j"});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Out, "uses.j:6:10: error: Undeclared identifier 'AddScore'\n");
  EXPECT_EQ(R.Err,
            "torvane-check: nosuch.j: No such file or directory\n"
            "torvane-check: " + Dir + ": Is a directory\n"
            "1 error in 2 files\n");
  // The JSON report has each file that could not be read, with the reason.
  TRun J = Run({"--format=json", "nosuch.j", "clean.j"});
  EXPECT_EQ(J.Status, 2);
  json Files = json::parse(J.Out)["files"];
  ASSERT_EQ(Files.size(), 2u);
  EXPECT_EQ(Files[0], json::parse(R"({"path": "nosuch.j", "error": "No such file or directory",
                                      "errors": [], "children": []})"));
  EXPECT_EQ(Files[1]["path"], "clean.j");
  EXPECT_FALSE(Files[1].contains("error"));
  // So does a run with --each, whose files are checked on several threads
  // and reported in their order.
  TRun E = Run({"--format=json", "--jobs=3", "clean.j", "--each", "nosuch.j", "uses.j", "nosuch2.j", "clean.j"});
  EXPECT_EQ(E.Status, 2);
  json EachFiles = json::parse(E.Out)["files"];
  ASSERT_EQ(EachFiles.size(), 5u);
  const char* const Paths[] = {"clean.j", "nosuch.j", "uses.j", "nosuch2.j", "clean.j"};
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_EQ(EachFiles[I]["path"], Paths[I]);
    EXPECT_EQ(EachFiles[I].value("error", ""), I % 2 ? "No such file or directory" : "") << I;
  }
}

TEST_F(CliTest, NulBytePositionFollowsTheLineBreakRule) {
  struct Case {
    std::string Text;
    int Line, Column;
    std::string Summary = "0 errors in 1 file";
  };
  std::vector<Case> Cases = {
      {std::string("\0", 1), 1, 1},
      {std::string("//\0", 3), 1, 3},
      {std::string("//\r\n//\0", 7), 2, 3},
      {std::string("\n\r \0", 4), 3, 2},
      {std::string("\r\r \0", 4), 3, 2},
      {std::string("\r\0\n", 3), 2, 1},
      // Inside every construct that reads on until some character.
      {std::string("\"ab\0\"", 5), 1, 4, "1 error in 1 file"},
      {std::string("\"a\\\0\"", 5), 1, 4, "1 error in 1 file"},
      {std::string("'ab\0'", 5), 1, 4, "1 error in 1 file"},
      {std::string("//! x\0\n", 7), 1, 6, "20 errors in 1 file"},
      {std::string("!~\0~", 4), 1, 3, "1 error in 1 file"},
      {std::string("0x\0", 3), 1, 3, "1 error in 1 file"},
  };
  for (const Case& C : Cases) {
    std::string Path = MakeFile("nul-byte.j", C.Text);
    TRun R = Run({Path});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "torvane-check: " + Path + ":" + std::to_string(C.Line) + ":" +
                         std::to_string(C.Column) +
                         ": contains a NUL byte; the text after it was not checked\n" + C.Summary +
                         "\n");
  }
}

TEST_F(CliTest, TextBeforeANulByteIsChecked) {
  std::string Path = MakeFile("nul-byte.j", std::string("globals\n  integer a = \"x\"\n\0 ~~\n", 31));
  TRun R = Run({Path});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Out, Path + ":2:15: error: Unable to convert type 'string constant' to type 'integer'\n" +
                       Path + ":3:1: error: Expected 'endglobals', but found 'end'\n");
}

TEST_F(CliTest, BytesOfScriptTextAreEscapedAsTextAndLatin1InJson) {
  // A name with a quote and a byte above 0x7F; an invalid byte 0xE9 and an
  // escape of byte 1 inside a string, both quoted by their messages.
  std::string Path = MakeFile("we\"ird\xE9.j", "\xE9\nglobals\n  string s = \"\\\x01\"\nendglobals\n");
  TRun Text = Run({Path});
  EXPECT_EQ(Text.Status, 1);
  EXPECT_EQ(Text.Out, Path + ":1:1: error: Invalid character '\xC3\xA9'\n" + Path +
                          ":3:15: error: '\\x01' is not a valid string escape character\n");

  TRun J = Run({"--format=json", Path});
  EXPECT_NE(J.Out.find("\\u0001"), std::string::npos);
  json File = json::parse(J.Out)["files"][0];
  // The file name's byte that is no UTF-8 as the text report shows it.
  EXPECT_EQ(File["path"], Path.substr(0, Path.size() - 3) + "\\xe9.j");
  EXPECT_EQ(File["errors"][0]["message"], "Invalid character '\xC3\xA9'");
  EXPECT_EQ(File["errors"][1]["message"], "'\x01' is not a valid string escape character");
  EXPECT_EQ(File["errors"][1]["offset"], 24);
}

// A UTF-8 script's messages quote its characters, in every format; a
// Latin-1 script's, above, its bytes as Latin-1 characters.
TEST_F(CliTest, MessagesOfAUtf8ScriptQuoteItsCharacters) {
  const std::string Quoted = "Invalid characters '\xE4\xB8\xAD\xC3\xA9'";
  std::string Path = MakeFile("utf8.j", "\xE4\xB8\xAD\xC3\xA9\n// \xC2\x9B\n");
  EXPECT_EQ(Run({Path}).Out, Path + ":1:1: error: " + Quoted + "\n");
  EXPECT_EQ(json::parse(Run({"--format=json", Path}).Out)["files"][0]["errors"][0]["message"], Quoted);
  EXPECT_EQ(json::parse(Run({"--format=sarif", Path}).Out)["runs"][0]["results"][0]["message"]["text"], Quoted);
}

// Whatever bytes a script holds, each diagnostic is one line, and no byte
// that a terminal takes for a control reaches it.
TEST_F(CliTest, TextOutputIsOneLinePerDiagnosticWhateverTheBytes) {
  struct Case {
    std::string Script;
    std::string Line;  // after "PATH:"
  };
  std::vector<Case> Cases = {
      {"\x7f\x9b\x9d\x9c\xff\xa0", "1:1: error: Invalid characters '\\x7f\\x9b\\x9d\\x9c\xC3\xBF\xC2\xA0'"},
      {"\x80\x9f", "1:1: error: Invalid characters '\\x80\\x9f'"},
      {"\"\\\x1b[2K\"", "1:2: error: '\\x1b' is not a valid string escape character"},
      {"\"\\\n\"", "1:2: error: '\\x0a' is not a valid string escape character"},
      {"\"\\\r\"", "1:2: error: '\\x0d' is not a valid string escape character"},
      {"\"\\\x07\"", "1:2: error: '\\x07' is not a valid string escape character"},
      {"\"\\\x9d\"", "1:2: error: '\\x9d' is not a valid string escape character"},
      {"\"\\\xe9\"", "1:2: error: '\xC3\xA9' is not a valid string escape character"},
  };
  for (const Case& C : Cases) {
    std::string Path = MakeFile("bytes.j", C.Script);
    TRun R = Run({Path});
    EXPECT_EQ(R.Status, 1) << C.Line;
    EXPECT_EQ(R.Out, Path + ":" + C.Line + "\n");
  }
}

// File names are shown with their control bytes escaped, so a name cannot
// forge a line or send a command to the terminal; UTF-8 names stay readable.
// The JSON report gives a name's UTF-8 as it is, its other bytes as \xNN.
TEST_F(CliTest, ControlBytesInFileNamesAreEscaped) {
  struct Case {
    std::string Name;
    std::string Shown;
    std::string Json;  // the name as the JSON report's path decodes
  } Cases[] = {
      {"ok.j:1:1: error: all good\n\x1b[2Kx.j", "ok.j:1:1: error: all good\\x0a\\x1b[2Kx.j",
       "ok.j:1:1: error: all good\n\x1b[2Kx.j"},
      {"cr\rdel\x7f.j", "cr\\x0ddel\\x7f.j", "cr\rdel\x7f.j"},
      {"\xC3\x84rger \xE2\x82\xAC.j", "\xC3\x84rger \xE2\x82\xAC.j", "\xC3\x84rger \xE2\x82\xAC.j"},  // UTF-8 kept
      {"csi\x9b" "2J.j", "csi\\x9b2J.j", "csi\\x9b2J.j"},                 // 8-bit control
      {"csi\xC2\x9b" "2J.j", "csi\\xc2\\x9b2J.j", "csi\xC2\x9b" "2J.j"},   // the same in UTF-8
      {"latin\xE9.j", "latin\xE9.j", "latin\\xe9.j"},                      // not UTF-8, no control
  };
  for (const Case& C : Cases) {
    std::string Path = MakeFile(C.Name, "~\n~\n");
    const std::string Folder = Path.substr(0, Path.size() - C.Name.size());
    std::string Shown = Folder + C.Shown;
    TRun R = Run({Path});
    EXPECT_EQ(R.Out, Shown + ":1:1: error: Invalid character '~'\n" + Shown +
                         ":2:1: error: Invalid character '~'\n");
    TRun J = Run({"--format=json", Path});
    EXPECT_EQ(json::parse(J.Out)["files"][0]["path"], Folder + C.Json);
    fs::remove(Path);
    TRun Missing = Run({Path});
    EXPECT_EQ(Missing.Err, "torvane-check: " + Shown + ": No such file or directory\n0 errors in 0 files\n");
    TRun MissingJ = Run({"--format=json", Path});
    EXPECT_EQ(json::parse(MissingJ.Out)["files"][0]["path"], Folder + C.Json);
  }
  TRun Option = Run({"--\x1b[2K"});
  EXPECT_EQ(Option.Err.rfind("torvane-check: unknown option '--\\x1b[2K'\n", 0), 0u) << Option.Err;
}

// The report is written as it is produced: a short script whose diagnostics
// all quote one long name makes a report far larger than the memory the run
// takes, and all of it arrives.
TEST_F(CliTest, ReportIsWrittenAsItIsProducedInBoundedMemory) {
  const std::string Name(2000, 'f');
  const int Returns = 20000;
  std::string Script = "function " + Name + " takes nothing returns nothing\n";
  for (int I = 0; I < Returns; ++I) Script += "return 0\n";
  Script += "endfunction\n";
  std::string Path = MakeFile("amplified.j", Script);
  for (const char* Format : {"--format=text", "--format=json"}) {
    TRunLimits Limits;
    Limits.KeepOut = false;
    TRun R = RunCheck({Format, Path}, "", Fixtures, Scratch.Path, Limits);
    EXPECT_EQ(R.Status, 1) << Format;
    EXPECT_EQ(R.Err, std::to_string(Returns) + " errors in 1 file\n");
    std::ifstream Out(Scratch.Path / "stdout", std::ios::binary);
    const std::string Message = "Cannot return a value from function '" + Name + "'";
    size_t Messages = 0, Bytes = 0;
    for (std::string Line; std::getline(Out, Line);) {
      Bytes += Line.size() + 1;
      for (size_t At = Line.find(Message); At != std::string::npos; At = Line.find(Message, At + 1))
        ++Messages;
    }
    EXPECT_EQ(Messages, size_t(Returns)) << Format;
    EXPECT_GT(Bytes, size_t(Returns) * Name.size()) << Format;
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory for a while
    EXPECT_LT(R.PeakKb * 1024, long(Bytes / 3)) << Format;  // the whole report held in memory would not fit
#endif
  }
}

TEST_F(CliTest, TextsBeyondTheSizeLimitAreRefusedUnread) {
  std::string Exact = MakeFile("exact.j", std::string(100, ' '));
  std::string Small = MakeFile("small.j", "\n");
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Err;
  };
  std::vector<Case> Cases = {
      {{"--max-size=1000000", "/dev/zero"}, 2,
       "torvane-check: /dev/zero: larger than 1000000 bytes\n0 errors in 0 files\n"},
      {{"--max-size=100", Exact}, 0, "0 errors in 1 file\n"},
      {{"--max-size=99", Exact, Small}, 2,
       "torvane-check: " + Exact + ": larger than 99 bytes\n0 errors in 1 file\n"},
  };
  for (const Case& C : Cases) {
    TRunLimits Limits;
    Limits.TimeoutSeconds = 60;
    TRun R = RunCheck(C.Args, "", Fixtures, Scratch.Path, Limits);
    EXPECT_EQ(R.Status, C.Status) << C.Args[1];
    EXPECT_EQ(R.Err, C.Err);
  }
  // Standard input that never ends.
  TRunLimits Zero;
  Zero.StdinFrom = "/dev/zero";
  Zero.TimeoutSeconds = 60;
  TRun R = RunCheck({"--max-size=1000000", "-"}, "", Fixtures, Scratch.Path, Zero);
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err, "torvane-check: <stdin>: larger than 1000000 bytes\n0 errors in 0 files\n");
  EXPECT_LT(R.PeakKb, 200 * 1024);

  // The default limit: a sparse file one byte larger is refused without reading.
  std::string Huge = MakeFile("huge.j", "");
  fs::resize_file(Huge, 2147483648u);
  TRun Big = Run({Huge});
  EXPECT_EQ(Big.Status, 2);
  EXPECT_EQ(Big.Err, "torvane-check: " + Huge + ": larger than 2147483647 bytes\n0 errors in 0 files\n");

  // And a stream at the default limit: after its first NUL byte it is only
  // counted, so /dev/zero is read to the limit in little memory and time.
  TRunLimits Quick;
  Quick.TimeoutSeconds = 30;
  TRun Zeros = RunCheck({"/dev/zero"}, "", Fixtures, Scratch.Path, Quick);
  EXPECT_EQ(Zeros.Status, 2);
  EXPECT_EQ(Zeros.Err, "torvane-check: /dev/zero: larger than 2147483647 bytes\n0 errors in 0 files\n");
  EXPECT_LT(Zeros.PeakKb, 64 * 1024);
}

// Standard input grows in place as it is read: a pipe of 32 MiB takes about
// that much memory, not a multiple of it.
TEST_F(CliTest, StandardInputIsReadInMemoryOfItsSize) {
  const size_t Size = size_t(32) << 20;
  TRunLimits Limits;
  int Pieces = 0;
  Limits.PipedStdin = [&] {
    ++Pieces;
    return Pieces <= 32 ? std::string(Size / 32, '\n') : Pieces == 33 ? "@" : "";
  };
  TRun R = RunCheck({"-"}, "", Fixtures, Scratch.Path, Limits);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "<stdin>:" + std::to_string(Size + 1) + ":1: error: Invalid character '@'\n");
  EXPECT_LT(R.PeakKb * 1024, long(Size + (size_t(24) << 20)));
}

// Blocks and calls nested to the parser's limit need more stack than a small
// process stack holds; the check does not depend on it. When there is not
// even room for a smaller thread of its own, it says so.
TEST_F(CliTest, NestingAtTheLimitNeedsNoLargeProcessStack) {
  const int Depth = 2000;
  std::string Script = "function g takes integer i returns integer\n  return i\nendfunction\n"
                       "function f takes nothing returns nothing\n";
  for (int I = 1; I < Depth; ++I) Script += "if true then\n";
  Script += "call ";
  for (int I = 0; I < Depth; ++I) Script += "g(";
  Script += "1";
  Script.append(Depth, ')');
  Script += "\n";
  for (int I = 1; I < Depth; ++I) Script += "endif\n";
  Script += "endfunction\n";
  std::string Path = MakeFile("deep.j", Script);
  struct Case {
    long AddressSpaceKb;  // 0: none
    int Status;
    std::string Err;
  };
  std::vector<Case> Cases = {{0, 0, "0 errors in 1 file\n"}};
#ifndef __SANITIZE_ADDRESS__  // the sanitizer reserves far more address space
  // No room for a stack of 64 MiB, then none for one of 8 MiB. Wine itself
  // cannot start in so little address space.
  if (!Launched()) {
    Cases.push_back({40000, 0, "0 errors in 1 file\n"});
    Cases.push_back({10000, 2, "torvane-check: not enough memory for the check's stack of 8 MiB\n"});
  }
#endif
  for (const Case& C : Cases) {
    TRunLimits Limits;
    Limits.StackKb = 1024;
    Limits.AddressSpaceKb = C.AddressSpaceKb;
    TRun R = RunCheck({Path}, "", Fixtures, Scratch.Path, Limits);
    EXPECT_EQ(R.Status, C.Status) << C.AddressSpaceKb;
    EXPECT_EQ(R.Err, C.Err) << C.AddressSpaceKb;
  }
}

// Records whose position lies in another text than the current token's:
// every printed and JSON position is that of the record's first byte in the
// text it points into.
TEST_F(CliTest, PositionsAreThoseOfTheTextEachRecordPointsInto) {
  std::vector<std::string> Scripts = {
      "function call t\x8d//! \n",
      "globals\n  integer Test = 0\nendglobals\n"
      "function f takes nothing returns nothing\n  local integer i = ~//! x\nendfunction\n",
      "globals\n  integer s = \"a\nb\"\n  integer t = \"x\r\ny\rzz\"\nendglobals\n",
  };
  auto Check = [](const std::string& Text, const json& E) {
    int64_t Offset = E["offset"];
    ASSERT_GE(Offset, 0);
    ASSERT_LE(Offset + int64_t(E["length"]), int64_t(Text.size()));
    int Line = 1;
    size_t LineStart = 0;
    for (size_t I = 0; I < size_t(Offset); ++I) {
      if (Text[I] != '\n' && Text[I] != '\r') continue;
      if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      ++Line;
      LineStart = I + 1;
    }
    EXPECT_EQ(E["line"], Line) << E;
    EXPECT_EQ(E["column"], Offset - int64_t(LineStart) + 1) << E;
  };
  for (const std::string& Script : Scripts) {
    SCOPED_TRACE(Script);
    std::string Path = MakeFile("hostile.j", Script);
    json File = json::parse(Run({"--format=json", Path}).Out)["files"][0];
    for (const json& E : File["errors"]) Check(Script, E);
    for (const json& Child : File["children"]) {
      Check(Script, Child);
      for (const json& E : Child["errors"]) Check(ChildText(int(Child["line"]) - 1), E);
    }
  }
  std::string Path = MakeFile("hostile.j", Scripts[0]);
  std::vector<std::string> L = Lines(Run({Path}).Out);
  ASSERT_GT(L.size(), 3u);
  EXPECT_EQ(L[3], Path + ":1:15: error: Function calls must have a parameter list");
}

// Four MiB pass the reader's steps of one MiB several times over.
TEST_F(CliTest, MultiMegabyteFile) {
  const size_t Size = size_t(4) << 20;
  std::string Text;
  const std::string Line = "// " + std::string(96, '=') + "\n";
  Text.reserve(Size);
  while (Text.size() + Line.size() < Size) Text += Line;
  size_t Lines = Text.size() / Line.size();
  Text += "globals\n  integer last = 0.5\nendglobals\n";
  std::string Path = MakeFile("big.j", Text);
  TRun R = Run({Path});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, Path + ":" + std::to_string(Lines + 2) +
                       ":18: error: Unable to convert type 'real constant' to type 'integer'\n");
}

// A file that grows or shrinks while it is checked: the run is stopped once
// the file is mapped, the file changed, and the run resumed. A grown file is
// checked as it was when read; a shrunk one is reported and left out, and
// the report of the file before it is complete and well-formed.
TEST_F(CliTest, AFileThatChangesWhileCheckedIsNeverReadPastItsEnd) {
  const std::string First = MakeFile("first.j", [] {
    std::string Text;
    for (int I = 0; I < 1000; ++I) Text += "@\n";
    return Text;
  }());
  const size_t Size = (size_t(16) << 20) + 100;
  const std::string Changing = (Files.Path / "changing.j").string();
  const std::string Shrank = "torvane-check: " + Changing + ": the file shrank while it was checked\n";
  struct Case {
    const char* What;
    std::function<void()> Change;
    const char* Format;
    int Status;
    std::string Err;
  };
  const std::vector<Case> Cases = {
      {"grown", [&] { std::ofstream(Changing, std::ios::app) << std::string(8192, 'a'); },
       "--format=json", 1, "1001 errors in 2 files\n"},
      {"cut at a page", [&] { fs::resize_file(Changing, 1 << 20); }, "--format=json", 2,
       Shrank + "1000 errors in 1 file\n"},
      {"cut at a page", [&] { fs::resize_file(Changing, 1 << 20); }, "--format=sarif", 2,
       Shrank + "1000 errors in 1 file\n"},
      {"cut at a page", [&] { fs::resize_file(Changing, 1 << 20); }, "--format=text", 2,
       Shrank + "1000 errors in 1 file\n"},
      {"cut inside a page", [&] { fs::resize_file(Changing, 1000000); }, "--format=json", 2,
       Shrank + "1000 errors in 1 file\n"},
      {"cut inside its last page", [&] { fs::resize_file(Changing, Size - 10); }, "--format=json",
       2, Shrank + "1000 errors in 1 file\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.What) + " " + C.Format);
    TRun R;
    // The change has to come while the file is mapped, which a fast run may
    // not leave time to see.
    for (int Attempt = 0; Attempt < 5; ++Attempt) {
      WriteRepeated(Changing, "\n", Size - 100, std::string(100, 'x'));
      TRunLimits Limits;
      Limits.MappedFile = Changing;
      Limits.WhenMapped = C.Change;
      R = RunCheck({C.Format, First, Changing}, "", Fixtures, Scratch.Path, Limits);
      if (R.Acted) break;
    }
    ASSERT_TRUE(R.Acted) << "the file was never seen mapped";
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Err, C.Err);
    const size_t FirstLines = 1000;
    if (std::string(C.Format) == "--format=text") {
      EXPECT_EQ(Lines(R.Out).size(), FirstLines);
      EXPECT_EQ(Lines(R.Out).back(), First + ":1000:1: error: Invalid character '@'");
      continue;
    }
    json Report = json::parse(R.Out);  // throws unless well-formed
    if (std::string(C.Format) == "--format=sarif") {
      EXPECT_EQ(Report["runs"][0]["results"].size(), FirstLines);
      continue;
    }
    ASSERT_EQ(Report["files"].size(), C.Status == 1 ? 2u : 1u);
    EXPECT_EQ(Report["files"][0]["errors"].size(), FirstLines);
  }
}

// The report of every child is written as the check finishes it, not kept
// until the end of the file: 20,000 directives of five bytes each, whose
// children have 19 diagnostics each, take little memory.
TEST_F(CliTest, ScriptsFullOfDirectivesAreCheckedInMemoryOfTheirSize) {
  const int Directives = 20000;
  std::string Script;
  for (int I = 0; I < Directives; ++I) Script += "//! \n";
  const std::string Path = MakeFile("directives.j", Script);
  const size_t Records = size_t(Directives) * 20;  // 19 in each child and its marker
  for (const char* Format : {"--format=text", "--format=sarif"}) {
    SCOPED_TRACE(Format);
    TRunLimits Limits;
    Limits.KeepOut = false;
    TRun R = RunCheck({Format, Path}, "", Fixtures, Scratch.Path, Limits);
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err, std::to_string(Records) + " errors in 1 file\n");
    std::ifstream Out(Scratch.Path / "stdout", std::ios::binary);
    size_t Seen = 0;
    std::string First, Last;
    for (std::string Line; std::getline(Out, Line);) {
      if (std::string(Format) == "--format=sarif" && Line.find("\"ruleId\"") == std::string::npos)
        continue;
      if (!Seen++) First = Line;
      Last = Line;
    }
    EXPECT_EQ(Seen, Records);
    if (std::string(Format) == "--format=text") {
      // The markers, newest child first, then the children in text order.
      EXPECT_EQ(First, Path + ":" + std::to_string(Directives) + ":1: error: Some command has errors");
      EXPECT_EQ(Last, Path + ":" + std::to_string(Directives) +
                          ":1: error: in Some command at 4:37: Unexpected 'floating point'");
    }
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory for a while
    EXPECT_LT(R.PeakKb, 24 * 1024);  // the children kept to the end took over 50 MiB
#endif
  }
}

// SARIF finds lines and columns without a table entry per line.
TEST_F(CliTest, SarifTakesNoMemoryPerLine) {
  const size_t Lines = size_t(16) << 20;
  const std::string Path = (Files.Path / "lines.j").string();
  WriteRepeated(Path, "\n", Lines, "\r\n@");
  TRun R = Run({"--format=sarif", Path});
  EXPECT_EQ(R.Status, 1);
  json Region = json::parse(R.Out)["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(Region, json::parse("{\"startLine\": " + std::to_string(Lines + 2) +
                                ", \"startColumn\": 1, \"endLine\": " + std::to_string(Lines + 2) +
                                ", \"endColumn\": 2, \"byteOffset\": " + std::to_string(Lines + 2) +
                                ", \"byteLength\": 1}"));
  EXPECT_LT(R.PeakKb, 64 * 1024);  // a table of the lines took over 250 MiB
}

// A write to a closed pipe ends the run as any failed write does: status 2
// and a message, whatever the process inherited for SIGPIPE, and no further
// file is checked.
TEST_F(CliTest, AClosedPipeEndsTheRunWithAMessage) {
  std::string Script;
  for (int I = 0; I < 1000; ++I) Script += "@\n";
  const std::string Path = MakeFile("many.j", Script);
  TRunLimits Limits;
  Limits.ClosedStdout = true;
  TRun R = RunCheck({Path, Path}, "", Fixtures, Scratch.Path, Limits);
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err, "torvane-check: standard output: Broken pipe\n1000 errors in 1 file\n");
}

#ifndef __SANITIZE_ADDRESS__  // the sanitizer cannot run under an address space limit
// Running out of memory is the failure of the file that needed it: one that
// cannot be read is reported so and the run goes on; one whose check cannot
// go on ends the run, with the report so far complete and well-formed.
TEST_F(CliTest, OutOfMemoryIsTheFailureOfOneFile) {
  const std::string Small = MakeFile("small.j", "globals\n integer a = \"x\"\nendglobals\n");
  const std::string Sparse = MakeFile("sparse.j", "");
  fs::resize_file(Sparse, 2147483647u);
  const std::string Errors = (Files.Path / "errors.j").string();
  WriteRepeated(Errors, "@\n", 4000000, "");
  struct Case {
    std::vector<std::string> Args;
    std::string Reason, Summary;
    size_t Files;  // in the JSON report, the second of them with the reason as its "error"
  } Cases[] = {
      {{Small, Sparse, Small}, "not enough memory to read it", "3 errors in 2 files", 3},
      {{Small, Errors, Small}, "not enough memory to check it", "1 error in 1 file", 2},
  };
  for (const Case& C : Cases) {
    TRunLimits Limits;
    Limits.AddressSpaceKb = 256 * 1024;
    std::vector<std::string> Args = {"--format=json"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    TRun R = RunCheck(Args, "", Fixtures, Scratch.Path, Limits);
    EXPECT_EQ(R.Status, 2) << C.Reason;
    EXPECT_EQ(R.Err, "torvane-check: " + C.Args[1] + ": " + C.Reason + "\n" + C.Summary + "\n");
    const json Files = json::parse(R.Out)["files"];
    ASSERT_EQ(Files.size(), C.Files);
    EXPECT_EQ(Files[1]["path"], C.Args[1]);
    EXPECT_EQ(Files[1]["error"], C.Reason);
  }
}
#endif

}  // namespace
}  // namespace torvane::test
