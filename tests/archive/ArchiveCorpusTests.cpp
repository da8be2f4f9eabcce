// The triggers' programs of the real maps in the corpus
// (vjass/nestharus/: maps saved by the editor, with triggers of both file
// versions, whose war3map.j the vJass compiler made of those triggers).
#include <gtest/gtest.h>

#include <StormLib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "MakeTriggers.h"
#include "MapArchive.h"
#include "TriggerList.h"
#include "TriggerSources.h"

using namespace torvane;

namespace {

std::vector<std::filesystem::path> CorpusMaps() {
  std::vector<std::filesystem::path> Maps;
  for (const auto& Entry :
       std::filesystem::recursive_directory_iterator(TORVANE_CORPUS "/vjass/nestharus"))
    if (Entry.is_regular_file() && HasMapExtension(Entry.path().string())) Maps.push_back(Entry.path());
  std::sort(Maps.begin(), Maps.end());
  return Maps;
}

std::string ReadAll(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The names of the libraries a text declares, or, in a compiled script,
// those the compiler says it placed.
std::set<std::string> Libraries(const std::string& Text, const std::regex& Declaration) {
  std::set<std::string> Names;
  for (std::sregex_iterator It(Text.begin(), Text.end(), Declaration), End; It != End; ++It)
    Names.insert((*It)[1].str() + (*It)[2].str());
  return Names;
}

// A file of a map of the corpus, read here (the corpus is no hostile input).
std::string MapFile(const std::filesystem::path& Map, const char* Name) {
  HANDLE Archive, File;
  std::string Bytes;
  if (!SFileOpenArchive(Map.c_str(), 0, MPQ_OPEN_READ_ONLY, &Archive)) return Bytes;
  if (SFileOpenFileEx(Archive, Name, SFILE_OPEN_FROM_MPQ, &File)) {
    Bytes.resize(SFileGetFileSize(File, nullptr));
    DWORD Read = 0;
    SFileReadFile(File, Bytes.data(), DWORD(Bytes.size()), &Read, nullptr);
    Bytes.resize(Read);
    SFileCloseFile(File);
  }
  SFileCloseArchive(Archive);
  return Bytes;
}

// Every map gives the texts of its enabled triggers, each named from the
// list; where they import no files, they declare just the libraries its
// compiled war3map.j was made of (a disabled trigger's library is not in
// it, nor left out of it).
TEST(ArchiveCorpus, EveryMapGivesTheProgramItsScriptWasCompiledFrom) {
  SetMapReaderPath(TORVANE_MAP_READER);
  const std::regex Declared(R"((?:^|\n)[ \t]*library(?:_once)?[ \t]+(\w+))");
  const std::regex Placed(R"((?:^|\n)//library (\w+):|\nconstant boolean LIBRARY_(\w+)=true)");
  const std::regex Imports(R"((^|\n)[ \t]*//![ \t]*import)");
  size_t Compared = 0;
  for (const std::filesystem::path& Path : CorpusMaps()) {
    SCOPED_TRACE(Path.string());
    const std::string Bytes = ReadAll(Path);
    TMapArchive Map;
    std::string Reason;
    ASSERT_TRUE(ReadMapArchive(Bytes.data(), Bytes.size(), {.Triggers = true}, 0x7FFFFFFF, Map, Reason))
        << Reason;
    if (Path.filename() == "SyncUnit.w3x") {  // the editor's default trigger alone
      EXPECT_TRUE(Map.Triggers.empty());
      EXPECT_EQ(Map.TriggersNote, "war3map.wct holds no custom text");
      continue;
    }
    EXPECT_FALSE(Map.Triggers.empty());
    EXPECT_EQ(Map.TriggersNote, "");
    std::string Program;
    bool Imported = false;
    for (const TMapFile& Trigger : Map.Triggers) {
      EXPECT_FALSE(std::regex_match(Trigger.Name, std::regex("war3map\\.wct:trigger [0-9]+"))) << Trigger.Name;
      Program += Trigger.Text + "\n";
      Imported = Imported || std::regex_search(Trigger.Text, Imports);
    }
    if (Imported) continue;
    EXPECT_EQ(Libraries(Program, Declared), Libraries(Map.Script.Text, Placed));
    ++Compared;
  }
  EXPECT_GE(Compared, 30u);
}

// Reading records back from the end gives the names reading forward gives:
// each list with its first trigger's block count made 1, so that every
// later record is read backwards.
TEST(ArchiveCorpus, RecordsReadBackAreThoseReadForward) {
  size_t Read = 0;
  for (const std::filesystem::path& Path : CorpusMaps()) {
    SCOPED_TRACE(Path.string());
    const std::string Wct = MapFile(Path, TriggerTextsName), Wtg = MapFile(Path, TriggerListName);
    TTriggerTexts Texts;
    std::string Problem;
    ASSERT_TRUE(ReadTriggerTexts(Wct, Texts, Problem)) << Problem;
    const TTriggerList Forward = ReadTriggerList(Wtg, Texts.Triggers);
    ASSERT_TRUE(Forward.Triggers.size() > 0 && Forward.Triggers[0].Known);
    // The first record: the count of triggers, the name, the description,
    // then the numbers, of which the block count is the last.
    std::string Head;
    test::PutInt(Head, uint32_t(Texts.Triggers.size()));
    const size_t Name = Wtg.find(Head + Forward.Triggers[0].Name + '\0');
    ASSERT_NE(Name, std::string::npos);
    const size_t Description = Name + Head.size() + Forward.Triggers[0].Name.size() + 1;
    const size_t Numbers = Wtg.find('\0', Description) + 1;
    const bool Seven = Wtg[4] == 7;
    std::string Patched = Wtg;
    Patched[Numbers + 4 * (Seven ? 6 : 5)] = 1;
    const TTriggerList Backward = ReadTriggerList(Patched, Texts.Triggers);
    for (size_t I = 1; I < Forward.Triggers.size(); ++I) {
      const TListedTrigger &Was = Forward.Triggers[I], &Is = Backward.Triggers[I];
      // A list that ends in triggers of blocks reads back none.
      if (!Is.Known) continue;
      ++Read;
      EXPECT_TRUE(Was.Known && Is.Name == Was.Name && Is.Enabled == Was.Enabled &&
                  Is.CustomText == Was.CustomText)
          << I << ": " << Is.Name << " read back, " << Was.Name << " forward";
    }
    if (Forward.Problem.empty()) {
      EXPECT_TRUE(std::all_of(Backward.Triggers.begin() + 1, Backward.Triggers.end(),
                              [](const TListedTrigger& T) { return T.Known; }));
    }
  }
  EXPECT_GE(Read, 500u);
}

}  // namespace
