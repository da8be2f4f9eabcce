// torvane-check over the real scripts of the shared corpus: the standard
// files alone, then each map after them in one scope.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Corpus = TORVANE_CORPUS;

struct CorpusRun {
  const char* Name;
  std::vector<const char*> Files;
  bool Clean;  // working game code that must give no diagnostic
};

#define STD "std/common.j", "std/Blizzard.j"

const CorpusRun Runs[] = {
    {"Standard", {STD}, true},
    {"Standard132", {"std/common-1.32.j", "std/Blizzard-1.32.j"}, true},
    {"Map5211dota", {STD, "maps/5211dota.j"}, false},
    {"MapDefendWintercastle", {STD, "maps/defendwintercastle.j"}, false},
    {"MapFootmenVsGrunts", {STD, "maps/footmen-vs-grunts.j"}, true},
    {"MapWarcraftMaul", {STD, "maps/warcraftmaul.j"}, false},
    {"MapTributeAlliance", {STD, "maps/tribute-alliance.j"}, true},
    {"VJass", {STD, "vjass/unit-system.vjass.j"}, false},
};

// Names the run in test listings.
void PrintTo(const CorpusRun& Run, std::ostream* Out) { *Out << Run.Name; }

size_t CountErrors(const json& Document) {
  size_t Count = Document["errors"].size();
  for (const json& Child : Document["children"]) Count += CountErrors(Child);
  return Count;
}

class CorpusTest : public ::testing::TestWithParam<CorpusRun> {};

TEST_P(CorpusTest, EndsWithZeroOrOne) {
  if (!fs::is_directory(Corpus)) {
    GTEST_SKIP() << "no corpus at " << Corpus;
  }
  const CorpusRun& Run = GetParam();
  std::vector<std::string> Args{"--format=json"};
  for (const char* File : Run.Files) Args.push_back((Corpus / File).string());
  TScratchDir Scratch;
  TRun R = RunCheck(Args, "", Corpus, Scratch.Path);

  ASSERT_TRUE(R.Status == 0 || R.Status == 1) << "status " << R.Status << "\n" << R.Err;
  json Doc = json::parse(R.Out);
  ASSERT_EQ(Doc["files"].size(), Run.Files.size());
  size_t Total = 0;
  std::ostringstream Counts;
  for (const json& File : Doc["files"]) {
    size_t Count = CountErrors(File);
    Total += Count;
    Counts << " " << fs::path(File["path"].get<std::string>()).filename().string() << "=" << Count;
  }
  EXPECT_EQ(R.Status, Total ? 1 : 0);
  EXPECT_EQ(R.Err, std::to_string(Total) + (Total == 1 ? " error in " : " errors in ") +
                       std::to_string(Run.Files.size()) + " files\n");
  if (Run.Clean) {
    EXPECT_EQ(Total, 0u);
  }
  std::cout << "[ corpus   ] " << Run.Name << ": " << Total << " diagnostics:" << Counts.str()
            << "\n";
  RecordProperty("diagnostics", int(Total));
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(Runs),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace torvane::test
