// The server publishes for a vJass corpus script, a program of its own,
// what torvane-check --dialect=vjass reports for it: each diagnostic where
// its text was written, a text macro's in the macro's body.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "../cli/RunCheck.h"
#include "LspClient.h"

namespace torvane::test {
namespace {

const fs::path Corpus = TORVANE_CORPUS;

using TDiagnostic = std::tuple<int64_t, int64_t, std::string, std::string>;  // line, column, kind, message

// The report's diagnostics as the server publishes them: a child's own
// diagnostic at the place its "path" gives, and its message led by the
// child's name when that is not the file's, as the text report leads it.
void Add(const json& Document, const std::string& Child, std::vector<TDiagnostic>& Out) {
  for (const json& E : Document["errors"]) {
    const std::string Path = E.value("path", "");
    const std::string Lead = !Child.empty() && Child != Path ? "in " + Child + ": " : "";
    Out.emplace_back(E["line"].get<int64_t>() - 1, E["column"].get<int64_t>() - 1, E["kind"],
                     Lead + E["message"].get<std::string>());
  }
  for (const json& Inner : Document["children"]) Add(Inner, Inner["name"], Out);
}

TEST(LspVJassCorpus, PublishesWhatTheCommandLineReports) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  for (const char* File : {"vjass/unit-system.vjass.j", "vjass/nestharus/jass/Systems/BooleanExpression/script.j"}) {
    SCOPED_TRACE(File);
    if (!fs::is_regular_file(Corpus / File)) continue;
    TScratchDir Scratch;
    const fs::path Script = Scratch.Path / "script.j";
    fs::copy_file(Corpus / File, Script);
    TRun R = RunCheck({"--format=json", "--dialect=vjass", (Corpus / "std/common.j").string(),
                       (Corpus / "std/Blizzard.j").string(), "script.j"},
                      "", Scratch.Path, Scratch.Path);
    ASSERT_TRUE(R.Status == 0 || R.Status == 1) << R.Err;
    std::vector<TDiagnostic> Expected;
    Add(json::parse(R.Out)["files"].back(), "", Expected);

    TLspServer Server;
    Server.Initialize({{"general", {{"positionEncodings", {"utf-8"}}}}},
                      {{"initializationOptions",
                        {{"standardFiles", {(Corpus / "std/common.j").string(), (Corpus / "std/Blizzard.j").string()}},
                         {"maxDiagnostics", 0},
                         {"dialect", "vjass"}}}});
    Server.Open(FileUri(Script), ReadBytes(Script));
    std::vector<TDiagnostic> Got;
    for (const json& D : Server.Diagnostics(FileUri(Script), 1))
      Got.emplace_back(D["range"]["start"]["line"], D["range"]["start"]["character"], D["code"], D["message"]);
    // The server orders them by place, the report by document.
    std::sort(Got.begin(), Got.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Got, Expected);
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
    std::cout << "[ corpus   ] " << File << ": " << Got.size() << " diagnostics\n";
  }
}

}  // namespace
}  // namespace torvane::test
