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

// What every corpus run printed before the scopes were rebuilt for speed:
// exit status and a digest (FNV-1a, 64 bits) of standard output, as text and
// as JSON, and of the text run's standard error. Paths are relative to the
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
    {{"std/common.j", "std/Blizzard.j", "maps/5211dota.j"}, 1, 0x8ef102d8c6acde09ull, 1, 0x1f95c6e769bed5a4ull, 0xf52df772cddea46full},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/5211dota.j"}, 1, 0x8ef102d8c6acde09ull, 1, 0x272ac8f1e4d644f4ull, 0xf52df772cddea46full},
    {{"maps/5211dota.j"}, 1, 0xaef4b924ee6e9b04ull, 1, 0xa163721a4df6f7d2ull, 0xc35e472eea6302c4ull},
    {{"std/common.j", "std/Blizzard.j", "maps/defendwintercastle.j"}, 1, 0x4b435775654387b5ull, 1, 0x052c8bafe6e84bc9ull, 0xccc45b7e276c57abull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/defendwintercastle.j"}, 1, 0x4b435775654387b5ull, 1, 0x3f9f4c0a360e6eb9ull, 0xccc45b7e276c57abull},
    {{"maps/defendwintercastle.j"}, 1, 0xed953498f43b933full, 1, 0x6b48f3677ec8df06ull, 0xc2fc24c3e5a8d935ull},
    {{"std/common.j", "std/Blizzard.j", "maps/footmen-vs-grunts.j"}, 0, 0xcbf29ce484222325ull, 0, 0x37da68e126e98a2cull, 0x81a8f7aeaddcbe23ull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/footmen-vs-grunts.j"}, 0, 0xcbf29ce484222325ull, 0, 0x3b23426d578f975cull, 0x81a8f7aeaddcbe23ull},
    {{"maps/footmen-vs-grunts.j"}, 1, 0x7c0de374176928f0ull, 1, 0xf064891bc0111e9eull, 0x1d9cba734e049887ull},
    {{"std/common.j", "std/Blizzard.j", "maps/warcraftmaul.j"}, 1, 0x091d000a23ffe21eull, 1, 0x50903308823d61dcull, 0x5c0b3b94fa9a8c60ull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/warcraftmaul.j"}, 1, 0x091d000a23ffe21eull, 1, 0xde21a5c4aaa2c3ecull, 0x5c0b3b94fa9a8c60ull},
    {{"maps/warcraftmaul.j"}, 1, 0x174dbbbe91675616ull, 1, 0xc0a675d99bc378e4ull, 0x4e2f130cb1cbd7b6ull},
    {{"std/common.j", "std/Blizzard.j", "maps/tribute-alliance.j"}, 0, 0xcbf29ce484222325ull, 0, 0x44204f52dd6f7135ull, 0x81a8f7aeaddcbe23ull},
    {{"std/common-1.32.j", "std/Blizzard-1.32.j", "maps/tribute-alliance.j"}, 0, 0xcbf29ce484222325ull, 0, 0xd6dc97fcb4a459e5ull, 0x81a8f7aeaddcbe23ull},
    {{"maps/tribute-alliance.j"}, 1, 0x3e88cdafa6797994ull, 1, 0x413da24bdb207f81ull, 0xbf24289a2dad14b4ull},
    {{"std/common.j", "std/Blizzard.j", "vjass/unit-system.vjass.j"}, 1, 0xf30fa47defac9151ull, 1, 0x5ad431a08ba33105ull, 0x69ea98a0e35a0285ull},
    {{"vjass/unit-system.vjass.j"}, 1, 0x5fe1a814f105cbc2ull, 1, 0x60a700a33814af1dull, 0xee9b51b75309baedull},
    {{"std/Blizzard-1.32.j"}, 1, 0xa90e901d06207048ull, 1, 0x31e58c0bc2e8e503ull, 0x65bb61fbab01e280ull},
    {{"std/Blizzard.j"}, 1, 0x41ac1be76e68c968ull, 1, 0x97f43057827561beull, 0x65bb61fbab01e280ull},
    {{"std/common-1.32.j"}, 0, 0xcbf29ce484222325ull, 0, 0x9b42437c76298963ull, 0x0152f82cadccdc86ull},
    {{"std/common.j"}, 0, 0xcbf29ce484222325ull, 0, 0x77e5b7219b247134ull, 0x0152f82cadccdc86ull},
    {{"maps/5211dota.j"}, 1, 0xaef4b924ee6e9b04ull, 1, 0xa163721a4df6f7d2ull, 0xc35e472eea6302c4ull},
    {{"maps/defendwintercastle.j"}, 1, 0xed953498f43b933full, 1, 0x6b48f3677ec8df06ull, 0xc2fc24c3e5a8d935ull},
    {{"maps/footmen-vs-grunts.j"}, 1, 0x7c0de374176928f0ull, 1, 0xf064891bc0111e9eull, 0x1d9cba734e049887ull},
    {{"maps/tribute-alliance.j"}, 1, 0x3e88cdafa6797994ull, 1, 0x413da24bdb207f81ull, 0xbf24289a2dad14b4ull},
    {{"maps/warcraftmaul.j"}, 1, 0x174dbbbe91675616ull, 1, 0xc0a675d99bc378e4ull, 0x4e2f130cb1cbd7b6ull},
    {{"vjass/unit-system.vjass.j"}, 1, 0x5fe1a814f105cbc2ull, 1, 0x60a700a33814af1dull, 0xee9b51b75309baedull},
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
