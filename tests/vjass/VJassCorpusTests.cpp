// torvane-check --dialect=vjass over the closed programs of the nestharus
// corpus that nestharus-sets.json lists (make-nestharus-sets.py derives it
// and says how): each program checks clean, each map's triggers too, but
// those nestharus-known.json records, which keep to what it records; and a
// name changed in a sample of them gives the one diagnostic it must, where
// the name stands. Skipped without the corpus, and while torvane-check has
// no --dialect option.
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "RunCheck.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Corpus = TORVANE_CORPUS;
const fs::path Nestharus = Corpus / "vjass" / "nestharus";

json ReadJson(const char* Path) {
  std::ifstream In(Path);
  return In ? json::parse(In) : json::object();
}

const json& Manifest() {
  static const json Sets = ReadJson(TORVANE_VJASS_SETS);
  return Sets;
}

// The sets and maps that do not check clean yet: per kind, the count that
// remains and why.
const json& Known() {
  static const json Record = ReadJson(TORVANE_VJASS_KNOWN);
  return Record;
}

// The entries of one list of the manifest, each with a name fit for a test.
struct TEntry {
  std::string Name;
  json Data;
};

std::vector<TEntry> Entries(const char* List, const char* NameField) {
  std::vector<TEntry> Out;
  std::set<std::string> Taken;
  const json& All = Manifest();
  if (!All.contains(List)) return Out;
  for (const json& Item : All[List]) {
    std::string Name;
    for (char C : Item[NameField].get<std::string>()) Name += std::isalnum((unsigned char)C) ? C : '_';
    while (!Taken.insert(Name).second) Name += "_";
    Out.push_back({Name, Item});
  }
  return Out;
}

void PrintTo(const TEntry& Entry, std::ostream* Out) { *Out << Entry.Name; }

// Why the runs cannot be made yet, or empty when they can.
std::string Unready() {
  static const std::string Reason = [] {
    if (!fs::is_directory(Nestharus)) return "no corpus at " + Nestharus.string();
    if (Manifest().empty()) return std::string("cannot read " TORVANE_VJASS_SETS);
    TScratchDir Scratch;
    TRun Help = RunCheck({"--help"}, "", Scratch.Path, Scratch.Path);
    if (Help.Out.find("--dialect") == std::string::npos)
      return std::string("torvane-check has no --dialect option yet");
    return std::string();
  }();
  return Reason;
}

// One diagnostic as the JSON report gives it, in any file or child document.
struct TDiagnostic {
  std::string Path, Kind, Message;
  int Line, Column;
  bool Warning = false;
  // Equal diagnostics before and after a change; a column may move.
  auto Key() const { return std::tie(Path, Line, Kind, Message); }
  bool operator<(const TDiagnostic& Other) const { return Key() < Other.Key(); }
};

std::ostream& operator<<(std::ostream& Out, const TDiagnostic& D) {
  return Out << D.Path << ":" << D.Line << ":" << D.Column << ": " << D.Kind << ": " << D.Message;
}

// Every error and warning of the report but the markers that only say a
// child document has diagnostics of its own.
void Collect(const json& Document, const std::string& Path, std::vector<TDiagnostic>& Out) {
  const std::string Here = Document.contains("path") ? Document["path"].get<std::string>() : Path;
  for (const json& E : Document["errors"])
    if (E["kind"] != "eiChildErrors")
      Out.push_back({E.contains("path") ? E["path"].get<std::string>() : Here, E["kind"], E["message"],
                     E["line"], E["column"], E.value("severity", "error") == "warning"});
  if (Document.contains("children"))
    for (const json& Child : Document["children"]) Collect(Child, Here, Out);
}

struct TChecked {
  TRun Run;
  std::vector<TDiagnostic> Diagnostics;
};

// torvane-check --dialect=vjass on the standard files and Files, from WorkDir.
TChecked CheckVJass(const fs::path& WorkDir, const json& ImportPaths, const std::vector<std::string>& Files) {
  std::vector<std::string> Args{"--format=json", "--dialect=vjass"};
  for (const json& Dir : ImportPaths) {
    Args.push_back("--import-path");
    Args.push_back((fs::path("vjass") / "nestharus" / Dir.get<std::string>()).string());
  }
  Args.push_back((Corpus / "std" / "common.j").string());
  Args.push_back((Corpus / "std" / "Blizzard.j").string());
  Args.insert(Args.end(), Files.begin(), Files.end());
  TScratchDir Scratch;
  TChecked Checked{RunCheck(Args, "", WorkDir, Scratch.Path), {}};
  const json Report = json::parse(Checked.Run.Out, nullptr, false);
  if (!Report.is_discarded() && Report.contains("files"))
    for (const json& File : Report["files"]) Collect(File, "", Checked.Diagnostics);
  return Checked;
}

std::vector<std::string> SetFiles(const json& Set) {
  std::vector<std::string> Files;
  for (const json& File : Set["files"])
    Files.push_back((fs::path("vjass") / "nestharus" / File.get<std::string>()).string());
  return Files;
}

// The first diagnostics, for a failure's message.
std::string Listed(const std::vector<TDiagnostic>& Diagnostics) {
  std::ostringstream Out;
  size_t Shown = 0;
  for (const TDiagnostic& D : Diagnostics) {
    if (D.Path.rfind(Corpus.string(), 0) == 0) continue;  // the standard files
    if (++Shown > 20) break;
    Out << "  " << D << "\n";
  }
  if (Diagnostics.size() > 20) Out << "  ... " << Diagnostics.size() << " in all\n";
  return Out.str();
}

// A program checks clean (no error; warnings may be), or, when the record
// of the known state lists it (Group: "sets" or "maps"), gives no kind of
// error it does not list and no more of one than it lists. A program that
// does better than its record says so, for the record to be lowered
// (lower-nestharus-known.py).
void ExpectKnownState(const char* Group, const std::string& Name, const TChecked& Checked) {
  const json& Record = Known().value(Group, json::object());
  if (!Record.contains(Name)) {
    EXPECT_EQ(Checked.Run.Status, 0) << Checked.Run.Err << Listed(Checked.Diagnostics);
    return;
  }
  ASSERT_TRUE(Checked.Run.Status == 0 || Checked.Run.Status == 1) << Checked.Run.Err;
  std::map<std::string, int> Found;
  for (const TDiagnostic& D : Checked.Diagnostics)
    if (!D.Warning) ++Found[D.Kind];
  const json& Kinds = Record[Name];
  std::string Better;
  for (const auto& [Kind, Entry] : Kinds.items()) {
    const int Recorded = Entry["count"];
    if (Found[Kind] < Recorded)
      Better += " " + Kind + " " + std::to_string(Recorded) + " -> " + std::to_string(Found[Kind]);
  }
  for (const auto& [Kind, Count] : Found) {
    if (!Kinds.contains(Kind)) {
      ADD_FAILURE() << Count << " " << Kind << ", a kind the record does not list for " << Name << ":\n"
                    << Listed(Checked.Diagnostics);
    } else if (Count > Kinds[Kind]["count"].get<int>()) {
      ADD_FAILURE() << Count << " " << Kind << ", more than the " << Kinds[Kind]["count"]
                    << " the record lists for " << Name << " (" << Kinds[Kind]["reason"] << "):\n"
                    << Listed(Checked.Diagnostics);
    }
  }
  if (!Better.empty())
    std::cout << Name << " got better than nestharus-known.json records:" << Better
              << (Checked.Run.Status == 0 ? " (it checks clean)" : "")
              << "; lower the record (tests/vjass/lower-nestharus-known.py)\n";
}

class NestharusSet : public ::testing::TestWithParam<TEntry> {};

TEST_P(NestharusSet, ChecksClean) {
  if (std::string Why = Unready(); !Why.empty()) GTEST_SKIP() << Why;
  const json& Set = GetParam().Data;
  TChecked Checked = CheckVJass(Corpus, Set.value("import paths", json::array()), SetFiles(Set));
  ExpectKnownState("sets", Set["name"], Checked);
}

INSTANTIATE_TEST_SUITE_P(Corpus, NestharusSet, ::testing::ValuesIn(Entries("sets", "name")),
                         [](const auto& Info) { return Info.param.Name; });

std::vector<TEntry> CheckedMaps() {
  std::vector<TEntry> Maps;
  for (TEntry& Map : Entries("maps", "name"))
    if (!Map.Data.contains("left out")) Maps.push_back(std::move(Map));
  return Maps;
}

class NestharusMap : public ::testing::TestWithParam<TEntry> {};

// A map archive's triggers are the program its war3map.j was compiled from.
TEST_P(NestharusMap, TriggersCheckClean) {
  if (std::string Why = Unready(); !Why.empty()) GTEST_SKIP() << Why;
  const json& Map = GetParam().Data;
  const std::string Archive = (fs::path("vjass") / "nestharus" / Map["archive"].get<std::string>()).string();
  TChecked Checked = CheckVJass(Corpus, Map.value("import paths", json::array()), {Archive});
  if (Checked.Run.Out.find(":war3map.wct:") == std::string::npos)
    GTEST_SKIP() << "torvane-check does not check the triggers of a map archive yet";
  ExpectKnownState("maps", Map["name"], Checked);
}

INSTANTIATE_TEST_SUITE_P(Corpus, NestharusMap, ::testing::ValuesIn(CheckedMaps()),
                         [](const auto& Info) { return Info.param.Name; });

class NestharusMutation : public ::testing::TestWithParam<TEntry> {};

const json* SetNamed(const std::string& Name) {
  for (const json& Set : Manifest()["sets"])
    if (Set["name"] == Name) return &Set;
  return nullptr;
}

// The set's files are copied with their folders, the name is changed in one
// of them, and the set is checked before and after: what the change adds is
// exactly the expected diagnostic, and it takes away nothing but what stood
// on its own line.
TEST_P(NestharusMutation, GivesTheOneDiagnostic) {
  if (std::string Why = Unready(); !Why.empty()) GTEST_SKIP() << Why;
  const json& Case = GetParam().Data;
  const json* Set = SetNamed(Case["set"]);
  ASSERT_NE(Set, nullptr) << "no set " << Case["set"];
  TScratchDir Copy;
  const std::vector<std::string> Files = SetFiles(*Set);
  std::vector<std::string> Copied;
  for (const char* List : {"files", "imported"})
    for (const json& File : Set->value(List, json::array())) Copied.push_back(File);
  for (const std::string& File : Copied) {
    fs::create_directories((Copy.Path / "vjass" / "nestharus" / File).parent_path());
    fs::copy_file(Nestharus / File, Copy.Path / "vjass" / "nestharus" / File);
  }
  const json Paths = Set->value("import paths", json::array());
  TChecked Before = CheckVJass(Copy.Path, Paths, Files);

  const fs::path Changed = Copy.Path / "vjass" / "nestharus" / Case["file"].get<std::string>();
  std::string Text = ReadFile(Changed);
  const size_t At = Case["offset"];
  const std::string Original = Case["original"], Replacement = Case["replacement"];
  ASSERT_EQ(Text.compare(At, Original.size(), Original), 0) << "the corpus file changed";
  WriteFile(Changed, Text.replace(At, Original.size(), Replacement));
  TChecked After = CheckVJass(Copy.Path, Paths, Files);

  const std::string Path = (fs::path("vjass") / "nestharus" / Case["file"].get<std::string>()).string();
  const int Line = Case["line"];
  std::multiset<TDiagnostic> Old(Before.Diagnostics.begin(), Before.Diagnostics.end());
  std::vector<TDiagnostic> Added, Removed;
  for (const TDiagnostic& D : After.Diagnostics) {
    auto Found = Old.find(D);
    if (Found != Old.end())
      Old.erase(Found);
    else
      Added.push_back(D);
  }
  for (const TDiagnostic& D : Old)
    if (D.Path != Path || D.Line != Line) Removed.push_back(D);
  const std::string Expected = Path + ":" + std::to_string(Line) + ":" +
                               std::to_string(Case["column"].get<int>()) + ": " +
                               Case["kind"].get<std::string>();
  ASSERT_EQ(Added.size(), 1u) << "expected only " << Expected << " (" << Case["intent"] << "), added:\n"
                              << Listed(Added);
  EXPECT_EQ(Added[0].Path, Path);
  EXPECT_EQ(Added[0].Line, Line);
  EXPECT_EQ(Added[0].Column, Case["column"].get<int>());
  EXPECT_EQ(Added[0].Kind, Case["kind"].get<std::string>()) << Added[0];
  EXPECT_EQ(After.Run.Status, 1);
  EXPECT_TRUE(Removed.empty()) << "the change took away diagnostics elsewhere:\n" << Listed(Removed);
}

INSTANTIATE_TEST_SUITE_P(Corpus, NestharusMutation, ::testing::ValuesIn(Entries("mutations", "set")),
                         [](const auto& Info) { return Info.param.Name; });

// The manifest stays usable where the corpus is: every file it lists is
// there, and every changed name stands where it says.
TEST(NestharusManifest, MatchesTheCorpus) {
  if (!fs::is_directory(Nestharus)) GTEST_SKIP() << "no corpus at " << Nestharus;
  ASSERT_FALSE(Manifest().empty()) << "cannot read " TORVANE_VJASS_SETS;
  for (const json& Set : Manifest()["sets"])
    for (const char* List : {"files", "imported"})
      for (const json& File : Set.value(List, json::array()))
        EXPECT_TRUE(fs::is_regular_file(Nestharus / File.get<std::string>())) << Set["name"] << ": " << File;
  for (const json& Map : Manifest()["maps"])
    EXPECT_TRUE(fs::is_regular_file(Nestharus / Map["archive"].get<std::string>())) << Map["archive"];
  for (const json& Case : Manifest()["mutations"]) {
    const std::string Text = ReadFile(Nestharus / Case["file"].get<std::string>());
    const std::string Original = Case["original"];
    EXPECT_EQ(Text.compare(Case["offset"].get<size_t>(), Original.size(), Original), 0) << Case["set"];
    ASSERT_NE(SetNamed(Case["set"]), nullptr) << Case["set"];
  }
}

// Every program the record of the known state lists is one of the manifest,
// and every count has its reason.
TEST(NestharusKnown, ListsProgramsOfTheManifestWithReasons) {
  ASSERT_FALSE(Known().empty()) << "cannot read " TORVANE_VJASS_KNOWN;
  for (const char* Group : {"sets", "maps"}) {
    std::set<std::string> Names;
    for (const json& Program : Manifest()[Group]) Names.insert(Program["name"]);
    for (const auto& [Name, Kinds] : Known()[Group].items()) {
      EXPECT_TRUE(Names.count(Name)) << Group << ": " << Name << " is not in the manifest";
      for (const auto& [Kind, Entry] : Kinds.items()) {
        const std::string Reason = Entry.value("reason", "");
        EXPECT_GT(Entry.value("count", 0), 0) << Name << ": " << Kind;
        EXPECT_TRUE(Reason.rfind("a real fault in the source", 0) == 0 || Reason.rfind("a gap in Torvane: ", 0) == 0)
            << Name << ": " << Kind << ": " << Reason;
      }
    }
  }
}

}  // namespace
}  // namespace torvane::test
