// torvane-check over the real scripts of the shared corpus: the standard
// files alone, then each map after them in one scope.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Corpus = TORVANE_CORPUS;

// Every map of the corpus runs in the game: its errors are the ones the
// game raises too, and its warnings are listed here by kind.
struct CorpusRun {
  const char* Name;
  std::vector<const char*> Files;
  int Status;
  bool Counted;  // the kinds of the diagnostics are the ones below
  std::map<std::string, size_t> Errors, Warnings;  // kind: how many
};

#define STD "std/common.j", "std/Blizzard.j"
#define STD132 "std/common-1.32.j", "std/Blizzard-1.32.j"

const CorpusRun Runs[] = {
    {"Standard", {STD}, 0, true, {}, {}},
    {"Standard132", {STD132}, 0, true, {}, {}},
    // A local and a parameter named like global arrays.
    {"Map5211dota", {STD, "maps/5211dota.j"}, 0, true, {}, {{"eiShadowing", 2}}},
    {"Map5211dota132", {STD132, "maps/5211dota.j"}, 0, true, {}, {{"eiShadowing", 2}}},
    // Constants set from SquareRoot, which is not a constant native.
    {"MapDefendWintercastle", {STD, "maps/defendwintercastle.j"}, 0, true, {},
     {{"eiFunctionInConstant", 2}}},
    {"MapFootmenVsGrunts", {STD, "maps/footmen-vs-grunts.j"}, 0, true, {}, {}},
    // A constant set from StringLength.
    {"MapWarcraftMaul", {STD, "maps/warcraftmaul.j"}, 0, true, {}, {{"eiFunctionInConstant", 1}}},
    // Returns a handle as an integer, then 0: the game has refused this since patch 1.24.
    {"MapTributeAlliance", {STD, "maps/tribute-alliance.j"}, 1, true, {{"eiReturnBug", 1}}, {}},
    {"VJass", {STD, "vjass/unit-system.vjass.j"}, 1, false, {}, {}},
};

// Names the run in test listings.
void PrintTo(const CorpusRun& Run, std::ostream* Out) { *Out << Run.Name; }

// Adds the kinds of Document's diagnostics and its children's to Errors and Warnings.
void CountKinds(const json& Document, std::map<std::string, size_t>& Errors,
                std::map<std::string, size_t>& Warnings) {
  for (const json& E : Document["errors"])
    ++(E["severity"] == "warning" ? Warnings : Errors)[E["kind"].get<std::string>()];
  for (const json& Child : Document["children"]) CountKinds(Child, Errors, Warnings);
}

size_t Sum(const std::map<std::string, size_t>& Kinds) {
  size_t Total = 0;
  for (const auto& [Kind, Count] : Kinds) Total += Count;
  return Total;
}

class CorpusTest : public ::testing::TestWithParam<CorpusRun> {};

TEST_P(CorpusTest, EndsAsTheGameWould) {
  if (!fs::is_directory(Corpus)) {
    GTEST_SKIP() << "no corpus at " << Corpus;
  }
  const CorpusRun& Run = GetParam();
  std::vector<std::string> Args{"--format=json"};
  for (const char* File : Run.Files) Args.push_back((Corpus / File).string());
  TScratchDir Scratch;
  TRun R = RunCheck(Args, "", Corpus, Scratch.Path);

  EXPECT_EQ(R.Status, Run.Status) << R.Err;
  json Doc = json::parse(R.Out);
  ASSERT_EQ(Doc["files"].size(), Run.Files.size());
  std::map<std::string, size_t> Errors, Warnings;
  for (const json& File : Doc["files"]) CountKinds(File, Errors, Warnings);
  if (Run.Counted) {
    EXPECT_EQ(Errors, Run.Errors);
    EXPECT_EQ(Warnings, Run.Warnings);
  }
  const size_t Total = Sum(Errors), Warned = Sum(Warnings);
  EXPECT_EQ(R.Status, Total ? 1 : 0);
  std::string Summary = std::to_string(Total) + (Total == 1 ? " error" : " errors");
  if (Warned) Summary += " and " + std::to_string(Warned) + (Warned == 1 ? " warning" : " warnings");
  EXPECT_EQ(R.Err, Summary + " in " + std::to_string(Run.Files.size()) + " files\n");
  std::cout << "[ corpus   ] " << Run.Name << ": " << Total << " errors, " << Warned << " warnings\n";
  RecordProperty("errors", int(Total));
  RecordProperty("warnings", int(Warned));
}

// The warnings count for the status only when asked.
TEST(CorpusWarnings, FailTheRunOnlyWithWarningsAsErrors) {
  if (!fs::is_directory(Corpus)) {
    GTEST_SKIP() << "no corpus at " << Corpus;
  }
  TScratchDir Scratch;
  const std::vector<std::string> Files = {"std/common.j", "std/Blizzard.j", "maps/warcraftmaul.j"};
  std::vector<std::string> Args = Files;
  Args.insert(Args.begin(), "--warnings-as-errors");
  TRun Strict = RunCheck(Args, "", Corpus, Scratch.Path);
  EXPECT_EQ(Strict.Status, 1);
  EXPECT_EQ(Strict.Out, "maps/warcraftmaul.j:33:34: warning: Function 'StringLength' is not constant\n");
  Args[0] = "--no-warnings";
  TRun Quiet = RunCheck(Args, "", Corpus, Scratch.Path);
  EXPECT_EQ(Quiet.Status, 0);
  EXPECT_EQ(Quiet.Out, "");
  EXPECT_EQ(Quiet.Err, "0 errors in 3 files\n");
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(Runs),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// What every corpus run prints: exit status and a digest (FNV-1a, 64 bits)
// of standard output, as text and as JSON, and of the text run's standard
// error. Paths are relative to the
// corpus folder, where the runs start. make-corpus-digests.py prints this
// table for a given build, when a change is meant to alter the output.
struct OutputDigest {
  std::vector<const char*> Files;
  int TextStatus;
  uint64_t Text;
  int JsonStatus;
  uint64_t Json;
  uint64_t TextErr;
};

const OutputDigest Digests[] = {
    {{"std/common.j", "std/Blizzard.j"}, 0, 0xcbf29ce484222325ull, 0, 0xbfa29593f94fdbc7ull, 0xf763473ffe91276eull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j"}, 0, 0xcbf29ce484222325ull, 0, 0xed220eb2fc151757ull, 0xf763473ffe91276eull},
    {{"std/common.j", "std/Blizzard.j", "maps/5211dota.j"}, 0, 0x0dc55ab4851b0f82ull, 0, 0x3e26cd8297fdb8acull, 0x8dfe063532c0c9afull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/5211dota.j"}, 0, 0x0dc55ab4851b0f82ull, 0, 0x107cf0c2759edb5cull, 0x8dfe063532c0c9afull},
    {{"maps/5211dota.j"}, 1, 0x730377873bdcee0bull, 1, 0x5766a9833a61f581ull, 0x79ca1e6ce3399580ull},
    {{"std/common.j", "std/Blizzard.j", "maps/defendwintercastle.j"}, 0, 0xec4c1642ed4452fbull, 0, 0x719dcefab72862c4ull, 0x8dfe063532c0c9afull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/defendwintercastle.j"}, 0, 0xec4c1642ed4452fbull, 0, 0x0804f79d36f47914ull, 0x8dfe063532c0c9afull},
    {{"maps/defendwintercastle.j"}, 1, 0x96827f44c038c0ebull, 1, 0xf72c6c014c74c54dull, 0x999bc322c68b8674ull},
    {{"std/common.j", "std/Blizzard.j", "maps/footmen-vs-grunts.j"}, 0, 0xcbf29ce484222325ull, 0, 0x37da68e126e98a2cull, 0x81a8f7aeaddcbe23ull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/footmen-vs-grunts.j"}, 0, 0xcbf29ce484222325ull, 0, 0x3b23426d578f975cull, 0x81a8f7aeaddcbe23ull},
    {{"maps/footmen-vs-grunts.j"}, 1, 0x7c0de374176928f0ull, 1, 0xdb66320b6f6f7f69ull, 0x1d9cba734e049887ull},
    {{"std/common.j", "std/Blizzard.j", "maps/warcraftmaul.j"}, 0, 0x99ae75bc4da7536bull, 0, 0x0bb36cb1bf891ad1ull, 0xced7f15eff1fddcdull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/warcraftmaul.j"}, 0, 0x99ae75bc4da7536bull, 0, 0x60d936f7aa291881ull, 0xced7f15eff1fddcdull},
    {{"maps/warcraftmaul.j"}, 1, 0x0479c632cc625347ull, 1, 0x3b705e5733c26a63ull, 0xd5fb85f2569c8750ull},
    {{"std/common.j", "std/Blizzard.j", "maps/tribute-alliance.j"}, 1, 0x0526693b85031725ull, 1, 0x58b8a07b4914de88ull, 0x6b8ab4f4d6ebd117ull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/tribute-alliance.j"}, 1, 0x0526693b85031725ull, 1, 0x0312ee8ea92fca78ull, 0x6b8ab4f4d6ebd117ull},
    {{"maps/tribute-alliance.j"}, 1, 0x337f3d2099b76d24ull, 1, 0x41998016a7af022aull, 0x728be0535559fa1full},
    {{"std/common.j", "std/Blizzard.j", "vjass/unit-system.vjass.j"}, 1, 0xf9f5812385079816ull, 1, 0xe26734debd240a79ull, 0xce235b58b0e1e9acull},
    {{"vjass/unit-system.vjass.j"}, 1, 0x5e0ea91ee2846f63ull, 1, 0x1cfd6883800c566cull, 0xceaadeacade283bcull},
    {{"std/Blizzard-1.32.j"}, 1, 0xa90e901d06207048ull, 1, 0x1ffff32efb60e75full, 0x65bb61fbab01e280ull},
    {{"std/Blizzard.j"}, 1, 0x41ac1be76e68c968ull, 1, 0x7186abda5e02b276ull, 0x65bb61fbab01e280ull},
    {{"std/common-1.32.j"}, 0, 0xcbf29ce484222325ull, 0, 0x9b42437c76298963ull, 0x0152f82cadccdc86ull},
    {{"std/common.j"}, 0, 0xcbf29ce484222325ull, 0, 0x77e5b7219b247134ull, 0x0152f82cadccdc86ull},
    {{"maps/5211dota.j"}, 1, 0x730377873bdcee0bull, 1, 0x5766a9833a61f581ull, 0x79ca1e6ce3399580ull},
    {{"maps/defendwintercastle.j"}, 1, 0x96827f44c038c0ebull, 1, 0xf72c6c014c74c54dull, 0x999bc322c68b8674ull},
    {{"maps/footmen-vs-grunts.j"}, 1, 0x7c0de374176928f0ull, 1, 0xdb66320b6f6f7f69ull, 0x1d9cba734e049887ull},
    {{"maps/tribute-alliance.j"}, 1, 0x337f3d2099b76d24ull, 1, 0x41998016a7af022aull, 0x728be0535559fa1full},
    {{"maps/warcraftmaul.j"}, 1, 0x0479c632cc625347ull, 1, 0x3b705e5733c26a63ull, 0xd5fb85f2569c8750ull},
    {{"vjass/unit-system.vjass.j"}, 1, 0x5e0ea91ee2846f63ull, 1, 0x1cfd6883800c566cull, 0xceaadeacade283bcull},
};

uint64_t Fnv1a(const std::string& Bytes) {
  uint64_t Hash = 0xcbf29ce484222325ull;
  for (unsigned char C : Bytes) Hash = (Hash ^ C) * 0x100000001b3ull;
  return Hash;
}

TEST(CorpusOutputs, AreUnchanged) {
  if (!fs::is_directory(Corpus)) {
    GTEST_SKIP() << "no corpus at " << Corpus;
  }
  TScratchDir Scratch;
  for (const OutputDigest& D : Digests) {
    std::vector<std::string> Args(D.Files.begin(), D.Files.end());
    SCOPED_TRACE(testing::PrintToString(Args));
    TRun Text = RunCheck(Args, "", Corpus, Scratch.Path);
    EXPECT_EQ(Text.Status, D.TextStatus);
    EXPECT_EQ(Fnv1a(Text.Out), D.Text);
    EXPECT_EQ(Fnv1a(Text.Err), D.TextErr);
    Args.insert(Args.begin(), "--format=json");
    TRun Json = RunCheck(Args, "", Corpus, Scratch.Path);
    EXPECT_EQ(Json.Status, D.JsonStatus);
    EXPECT_EQ(Fnv1a(Json.Out), D.Json);
  }
}

}  // namespace
}  // namespace torvane::test
