// The server publishes for each corpus script what torvane-check reports for
// it after the same standard files.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "../cli/RunCheck.h"
#include "LspClient.h"

namespace torvane::test {
namespace {

const fs::path Corpus = TORVANE_CORPUS;

struct CorpusRun {
  const char* Name;
  std::vector<const char*> Standard;
  const char* File;
  const char* Client = nullptr;  // one that keeps a lone CR inside its line
};

#define STD "std/common.j", "std/Blizzard.j"

const CorpusRun Runs[] = {
    {"Common", {}, "std/common.j"},
    {"Blizzard132", {"std/common-1.32.j"}, "std/Blizzard-1.32.j"},
    {"Map5211dota", {STD}, "maps/5211dota.j"},
    {"MapDefendWintercastle", {STD}, "maps/defendwintercastle.j"},
    {"MapFootmenVsGrunts", {STD}, "maps/footmen-vs-grunts.j"},
    {"MapDefendWintercastleNeovim", {STD}, "maps/defendwintercastle.j", "Neovim"},
    {"MapFootmenVsGruntsNeovim", {STD}, "maps/footmen-vs-grunts.j", "Neovim"},
    {"MapWarcraftMaul", {STD}, "maps/warcraftmaul.j"},
    {"MapTributeAlliance", {"std/common-1.32.j", "std/Blizzard-1.32.j"}, "maps/tribute-alliance.j"},
    {"VJass", {STD}, "vjass/unit-system.vjass.j"},
};

void PrintTo(const CorpusRun& Run, std::ostream* Out) { *Out << Run.Name; }

using TDiagnostic = std::tuple<int64_t, int64_t, int64_t, int64_t, std::string, std::string>;

// Line and column of each byte offset, lines ended by LF, CR or CR LF (by
// LF alone when LoneCrEndsLine is false); with the text sent as Latin-1
// characters a byte is one UTF-16 unit.
struct TLines {
  TLines(const std::string& Text, bool LoneCrEndsLine) {
    Starts.push_back(0);
    for (size_t I = 0; I < Text.size(); ++I) {
      if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      if (Text[I] == '\n' || (Text[I] == '\r' && LoneCrEndsLine)) Starts.push_back(I + 1);
    }
  }
  std::pair<int64_t, int64_t> At(int64_t Offset) const {
    size_t Line = size_t(std::upper_bound(Starts.begin(), Starts.end(), size_t(Offset)) -
                         Starts.begin()) - 1;
    return {int64_t(Line), Offset - int64_t(Starts[Line])};
  }
  std::vector<size_t> Starts;
};

// A child's diagnostics at its directive, as the server shows them.
void AddChild(const json& Child, const TLines& Lines, int64_t Offset, int64_t Length,
              std::vector<TDiagnostic>& Out) {
  auto [Line, Column] = Lines.At(Offset);
  auto [EndLine, EndColumn] = Lines.At(Offset + Length);
  for (const json& E : Child["errors"]) {
    std::string Message = "in " + Child["name"].get<std::string>() + " at " +
                          std::to_string(E["line"].get<int64_t>()) + ":" +
                          std::to_string(E["column"].get<int64_t>()) + ": " +
                          E["message"].get<std::string>();
    Out.emplace_back(Line, Column, EndLine, EndColumn, E["kind"], Message);
  }
  for (const json& Grandchild : Child["children"]) AddChild(Grandchild, Lines, Offset, Length, Out);
}

class LspCorpusTest : public ::testing::TestWithParam<CorpusRun> {};

TEST_P(LspCorpusTest, PublishesWhatTheCommandLineReports) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  const CorpusRun& Run = GetParam();
  std::string Text = ReadBytes(Corpus / Run.File);
  TLines Lines(Text, !Run.Client);
  // torvane-check counts lines as the checker does, a lone CR ending one.
  TLines CheckerLines(Text, true);

  std::vector<std::string> Args{"--format=json"};
  json Standard = json::array();
  for (const char* File : Run.Standard) {
    Args.push_back((Corpus / File).string());
    Standard.push_back((Corpus / File).string());
  }
  Args.push_back((Corpus / Run.File).string());
  TScratchDir Scratch;
  TRun R = RunCheck(Args, "", Corpus, Scratch.Path);
  ASSERT_TRUE(R.Status == 0 || R.Status == 1) << R.Err;
  json File = json::parse(R.Out)["files"].back();
  std::vector<TDiagnostic> Expected;
  for (const json& E : File["errors"]) {
    int64_t Offset = E["offset"], Length = E["length"];
    ASSERT_EQ(CheckerLines.At(Offset),
              std::make_pair(E["line"].get<int64_t>() - 1, E["column"].get<int64_t>() - 1));
    auto [Line, Column] = Lines.At(Offset);
    auto [EndLine, EndColumn] = Lines.At(Offset + Length);
    Expected.emplace_back(Line, Column, EndLine, EndColumn, E["kind"], E["message"]);
  }
  for (const json& Child : File["children"])
    AddChild(Child, Lines, Child["offset"], Child["length"], Expected);

  TLspServer Server;
  json Extra = {{"initializationOptions", {{"standardFiles", Standard}}}};
  if (Run.Client) Extra["clientInfo"] = {{"name", Run.Client}};
  Server.Initialize(json::object(), Extra);
  std::string Uri = FileUri(Scratch.Path / "script.j");
  Server.Open(Uri, Latin1(Text));
  std::vector<TDiagnostic> Got;
  for (const json& D : Server.Diagnostics(Uri, 1)) {
    const json& Range = D["range"];
    Got.emplace_back(Range["start"]["line"], Range["start"]["character"], Range["end"]["line"],
                     Range["end"]["character"], D["code"], D["message"]);
  }
  EXPECT_EQ(Got, Expected);
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  std::cout << "[ corpus   ] " << Run.Name << ": " << Got.size() << " diagnostics\n";
}

INSTANTIATE_TEST_SUITE_P(Corpus, LspCorpusTest, ::testing::ValuesIn(Runs),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace torvane::test
