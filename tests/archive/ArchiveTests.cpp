// The archive reader over archives made here, through torvane-map-reader.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "MakeArchive.h"
#include "MakeTriggers.h"
#include "MapArchive.h"
#include "ReaderAnswer.h"
#include "ScriptChoice.h"

using namespace torvane;
using torvane::test::MakeArchive;
using torvane::test::MakeWct;
using torvane::test::MakeWtg;
using torvane::test::TArchived;
using torvane::test::TMadeTrigger;

namespace {

const std::string Real = "globals\n  integer x = 1\nendglobals\nfunction main takes nothing returns nothing\nendfunction\n";
const std::string Decoy = "//\n";
const std::string Common = "type agent extends handle\n";
const std::string Blizzard = "function BJDebugMsg takes string s returns nothing\nendfunction\n";

// A question for Names files of no matter which names.
TReaderQuestion Asked(size_t Names, bool Triggers = false) {
  return {std::vector<std::string>(Names, "f"), Triggers};
}

#ifdef _WIN32
int ProcessId() { return _getpid(); }
#else
int ProcessId() { return getpid(); }
#endif

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMapReaderPath(TORVANE_MAP_READER);
    Dir = std::filesystem::temp_directory_path() /
          ("torvane-archive-" + std::to_string(ProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Make(const std::vector<TArchived>& Files, bool Listfile = true, bool MapHeader = false) {
    std::string Bytes = MakeArchive(Dir / "map.w3x", Files, Listfile, MapHeader);
    EXPECT_FALSE(Bytes.empty()) << "StormLib could not write the archive";
    return Bytes;
  }

  bool Read(const std::string& Bytes, bool Standard = false, uint64_t MaxSize = 0x7FFFFFFF) {
    return ReadMapArchive(Bytes.data(), Bytes.size(), {.Standard = Standard}, MaxSize, Map, Reason);
  }

  // The triggers' program of a map with these two files, as names and texts.
  std::vector<std::pair<std::string, std::string>> Program(const std::string& Wct, const std::string& Wtg,
                                                           uint64_t MaxSize = 0x7FFFFFFF) {
    std::string Bytes = Make({{"war3map.j", Real}, {"war3map.wct", Wct}, {"war3map.wtg", Wtg}});
    EXPECT_TRUE(ReadMapArchive(Bytes.data(), Bytes.size(), {.Triggers = true}, MaxSize, Map, Reason))
        << Reason;
    EXPECT_EQ(Map.Script.Text, Real);
    std::vector<std::pair<std::string, std::string>> Texts;
    for (const TMapFile& File : Map.Triggers) Texts.emplace_back(File.Name, File.Text);
    return Texts;
  }

  std::filesystem::path Dir;
  TMapArchive Map;
  std::string Reason;
};

TEST_F(ArchiveTest, ScriptAtTheRootOrUnderScriptsWithEitherCompression) {
  struct Case {
    std::vector<TArchived> Files;
    bool Listfile, MapHeader;
    const char* Name;
  } Cases[] = {
      {{{"war3map.j", Real, MPQ_COMPRESSION_ZLIB}}, true, false, "war3map.j"},
      {{{"scripts\\war3map.j", Real, MPQ_COMPRESSION_BZIP2}}, true, false, "scripts\\war3map.j"},
      {{{"war3map.j", Real, MPQ_COMPRESSION_BZIP2}}, false, false, "war3map.j"},
      {{{"Scripts\\War3map.j", Real, MPQ_COMPRESSION_ZLIB}}, false, true, "scripts\\war3map.j"},
  };
  for (const Case& C : Cases) {
    ASSERT_TRUE(Read(Make(C.Files, C.Listfile, C.MapHeader))) << Reason;
    EXPECT_EQ(Map.Script.Name, C.Name);
    EXPECT_EQ(Map.Script.Text, Real);
    EXPECT_FALSE(Map.Common || Map.Blizzard);
  }
}

TEST_F(ArchiveTest, ADecoyGivesWayToTheScriptThatDeclares) {
  struct Case {
    std::string Root, Scripts;
    const char* Name;
  } Cases[] = {
      {Decoy, Real, "scripts\\war3map.j"},
      {Real, Decoy, "war3map.j"},
      {Real, Real + "\n", "war3map.j"},
      {Decoy, "\n", "war3map.j"},
  };
  for (const Case& C : Cases) {
    ASSERT_TRUE(Read(Make({{"war3map.j", C.Root}, {"scripts\\war3map.j", C.Scripts}}))) << Reason;
    EXPECT_EQ(Map.Script.Name, C.Name);
  }
}

TEST_F(ArchiveTest, TheMapsOwnStandardFilesWhenAskedFor) {
  std::string Bytes = Make({{"war3map.j", Real},
                            {"scripts\\common.j", Common, MPQ_COMPRESSION_BZIP2},
                            {"scripts\\Blizzard.j", Blizzard}});
  ASSERT_TRUE(Read(Bytes, true)) << Reason;
  ASSERT_TRUE(Map.Common && Map.Blizzard);
  EXPECT_EQ(Map.Common->Name, "scripts\\common.j");
  EXPECT_EQ(Map.Common->Text, Common);
  EXPECT_EQ(Map.Blizzard->Text, Blizzard);
  ASSERT_TRUE(Read(Bytes, false)) << Reason;
  EXPECT_FALSE(Map.Common || Map.Blizzard);
  ASSERT_TRUE(Read(Make({{"war3map.j", Real}, {"scripts\\common.j", Common}}), true)) << Reason;
  EXPECT_TRUE(Map.Common && !Map.Blizzard);
}

TEST_F(ArchiveTest, BadArchivesAreRefusedWithTheirReason) {
  std::string Long = Real;
  for (int I = 0; I < 2000; ++I) Long += "// " + std::to_string(I * 7919 % 10007) + "\n";
  std::string Good = Make({{"war3map.j", Long}});
  std::string Damaged = Good;
  for (size_t I = 40; I < 60; ++I) Damaged[I] = char(Damaged[I] ^ 0x5A);  // the script's sector offsets
  struct Case {
    std::string Bytes;
    const char* Reason;
  } Cases[] = {
      {Real, "not a map archive"},
      {"", "not a map archive"},
      {Good.substr(0, Good.size() / 2), "damaged map archive (its header or tables cannot be read)"},
      {std::string("MPQ\x1A", 4), "damaged map archive (its header or tables cannot be read)"},
      {Make({{"war3map.wts", "x"}}), "no war3map.j inside"},
      {Damaged, "war3map.j cannot be read: its data is corrupt"},
  };
  for (const Case& C : Cases) {
    EXPECT_FALSE(Read(C.Bytes));
    EXPECT_EQ(Reason, C.Reason);
  }
  EXPECT_FALSE(Read(Good, false, 100));
  EXPECT_EQ(Reason, "war3map.j: larger than 100 bytes");
}

TEST_F(ArchiveTest, AReaderThatCrashesHangsOrIsMissingFailsOnlyTheArchive) {
  std::string Bytes = Make({{"war3map.j", Real}});
  struct Case {
    const char* Reader;
    const char* Reason;
  } Cases[] = {
#ifdef _WIN32
      // What the stand-in reader does (tests/archive/FakeReader.cpp).
      {"crash", "damaged map archive (its reader was ended by exception 0xC0000005, access violation)"},
      {"hang", "damaged map archive (reading it took longer than 1 s)"},
      {"garbage", "damaged map archive (its reader's answer is malformed)"},
      {"exit", "damaged map archive (its reader ended with status 3)"},
#else
      {"kill -SEGV $$", "damaged map archive (its reader was ended by signal 11, Segmentation fault)"},
      {"exec sleep 60", "damaged map archive (reading it took longer than 1 s)"},
      // Ended as soon as its answer goes wrong, without waiting for it.
      {"printf 'no answer'; exec sleep 60", "damaged map archive (its reader's answer is malformed)"},
      {"exit 127", "the map reader could not run (status 127; is StormLib's library installed?)"},
#endif
  };
  SetMapReaderSeconds(1);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Reader);
#ifdef _WIN32
    _putenv_s("TORVANE_FAKE_READER", C.Reader);
    SetMapReaderPath(TORVANE_FAKE_READER);
#else
    std::filesystem::path Reader = Dir / "reader";
    std::ofstream(Reader, std::ios::trunc) << "#!/bin/sh\n" << C.Reader << "\n";
    chmod(Reader.c_str(), 0755);
    SetMapReaderPath(Reader.string());
#endif
    EXPECT_FALSE(Read(Bytes));
    EXPECT_EQ(Reason, C.Reason);
  }
  SetMapReaderSeconds(60);
  SetMapReaderPath((Dir / "none").string());
  EXPECT_FALSE(Read(Bytes));
  EXPECT_EQ(Reason, "cannot start " + (Dir / "none").string() + ": No such file or directory");
}

const std::string Table = "library Table\r\nendlibrary\r\n";
const std::string Demo = "scope Demo initializer Init\r\nendscope\r\n";

// The custom script, then the enabled triggers written as custom text in the
// order of the list: what the editor makes the map's script of.
TEST_F(ArchiveTest, TheTriggersProgramInTheOrderOfTheMapsScript) {
  const std::vector<TMadeTrigger> Triggers = {
      {"Table", Table},
      {"Old Table", Table, false},
      {"Readme", ""},
      {"Demo", Demo},
      {"Melee Initialization", "", true, false},
  };
  using TTexts = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Program(MakeWct(0, "", Triggers), MakeWtg(4, Triggers)),
            (TTexts{{"war3map.wct:Table", Table}, {"war3map.wct:Demo", Demo}}));
  EXPECT_EQ(Map.TriggersNote, "");
  EXPECT_EQ(Program(MakeWct(1, "globals\r\nendglobals\r\n", Triggers), MakeWtg(7, Triggers)),
            (TTexts{{"war3map.wct:custom script", "globals\r\nendglobals\r\n"},
                    {"war3map.wct:Table", Table},
                    {"war3map.wct:Demo", Demo}}));
  EXPECT_EQ(Map.TriggersNote, "");
}

// The blocks of a trigger cannot be read past; the records after them are
// read back from the end of the list as far as they can be told apart, and
// a trigger between is named by its place, once said.
TEST_F(ArchiveTest, TriggersAfterBlocksAreNamedFromTheEndOfTheList) {
  const TMadeTrigger Melee{"Melee Initialization", "", true, false};
  const std::vector<TMadeTrigger> First = {Melee, {"Table", Table}, {"Old", Demo, false}, {"Demo", Demo}};
  const std::vector<TMadeTrigger> Between = {
      {"Table", Table}, Melee, {"Lib", Table, false}, {"Timer", "", true, false}, {"Demo", Demo}};
  for (uint32_t Version : {0u, 1u}) {
    SCOPED_TRACE(Version);
    const uint32_t List = Version == 0 ? 4 : 7;
    using TTexts = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Program(MakeWct(Version, "", First), MakeWtg(List, First)),
              (TTexts{{"war3map.wct:Table", Table}, {"war3map.wct:Demo", Demo}}));
    EXPECT_EQ(Map.TriggersNote, "");
    EXPECT_EQ(Program(MakeWct(Version, "", Between), MakeWtg(List, Between)),
              (TTexts{{"war3map.wct:Table", Table}, {"war3map.wct:trigger 3", Table}, {"war3map.wct:Demo", Demo}}));
    EXPECT_EQ(Map.TriggersNote,
              "1 trigger is named by its place in the list and taken whether enabled or not (the trigger "
              "\"Melee Initialization\" in war3map.wtg is made of the editor's blocks, which cannot be read "
              "past without its tables)");
  }
}

// Without a program to check, the map is read all the same, and the note
// says why: the caller checks war3map.j instead.
TEST_F(ArchiveTest, WithoutTriggersTextsTheScriptIsWhatThereIs) {
  const std::vector<TMadeTrigger> Triggers = {{"Table", Table + std::string(200, ' ')}};
  const std::vector<TMadeTrigger> Melee = {{"Melee Initialization", "", true, false}};
  EXPECT_TRUE(Program(MakeWct(1, "", Melee), MakeWtg(7, Melee)).empty());
  EXPECT_EQ(Map.TriggersNote, "war3map.wct holds no custom text");
  EXPECT_TRUE(Program(MakeWct(1, "", Triggers), MakeWtg(7, Triggers), 200).empty());
  EXPECT_EQ(Map.TriggersNote, "war3map.wct: larger than 200 bytes");
  std::string Bytes = Make({{"war3map.j", Real}});
  ASSERT_TRUE(ReadMapArchive(Bytes.data(), Bytes.size(), {.Triggers = true}, 0x7FFFFFFF, Map, Reason));
  EXPECT_TRUE(Map.Triggers.empty());
  EXPECT_EQ(Map.TriggersNote, "no war3map.wct inside");
  ASSERT_TRUE(Read(Make({{"war3map.j", Real}, {"war3map.wct", MakeWct(1, "", Triggers)}})));
  EXPECT_TRUE(Map.Triggers.empty() && Map.TriggersNote.empty()) << "not asked for";
}

// StormLib may crash on the triggers' files alone: the map is read without
// them, and the note says why.
TEST_F(ArchiveTest, AReaderThatFailsOnTheTriggersLeavesTheScript) {
  std::string Bytes = Make({{"war3map.j", Real}, {"war3map.wct", MakeWct(1, "", {{"Table", Table}})}});
#ifdef _WIN32
  // The stand-in answers the question without the triggers as the reader
  // would.
  TReaderAnswer Without;
  Without.Opened = true;
  Without.Entries = {{esFound, Real}, {esMissing, ""}};
  const std::filesystem::path Answer = Dir / "answer";
  std::ofstream(Answer, std::ios::binary | std::ios::trunc) << EncodeAnswer(Without);
  _putenv_s("TORVANE_FAKE_READER", "triggers");
  _putenv_s("TORVANE_FAKE_ANSWER", Answer.string().c_str());
  SetMapReaderPath(TORVANE_FAKE_READER);
  const char* Crash = "its reader was ended by exception 0xC0000005, access violation";
#else
  std::filesystem::path Reader = Dir / "reader";
  std::ofstream(Reader, std::ios::trunc) << "#!/bin/sh\ncase \" $* \" in *\" --triggers \"*) kill -SEGV $$;; esac\n"
                                         << "exec " << TORVANE_MAP_READER << " \"$@\"\n";
  chmod(Reader.c_str(), 0755);
  SetMapReaderPath(Reader.string());
  const char* Crash = "its reader was ended by signal 11, Segmentation fault";
#endif
  ASSERT_TRUE(ReadMapArchive(Bytes.data(), Bytes.size(), {.Triggers = true}, 0x7FFFFFFF, Map, Reason)) << Reason;
  EXPECT_EQ(Map.Script.Text, Real);
  EXPECT_TRUE(Map.Triggers.empty());
  EXPECT_EQ(Map.TriggersNote, std::string("war3map.wct cannot be read: damaged map archive (") + Crash + ")");
}

// Archives on which StormLib itself fails (found by fuzzing: it divides by
// zero, writes past its buffers, allocates what a damaged table claims).
// Whatever becomes of the reader's process, the caller goes on with a
// refusal or with whatever text the reader answered.
TEST_F(ArchiveTest, ArchivesThatUpsetTheArchiveLibraryLeaveTheCallerWhole) {
  std::map<std::string, std::string> Reasons = {
#ifdef _WIN32
      {"division-by-zero.w3x",
       "damaged map archive (its reader was ended by exception 0xC0000094, integer division by zero)"},
#else
      {"division-by-zero.w3x", "damaged map archive (its reader was ended by signal 8, Floating point exception)"},
#endif
      {"huge-hash-table.w3x", "damaged map archive (its data is corrupt)"},
  };
  size_t Files = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(TORVANE_ARCHIVE_REPRODUCERS)) {
    SCOPED_TRACE(Entry.path().filename());
    std::ifstream In(Entry.path(), std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    Reason.clear();
    if (!ReadMapArchive(Bytes.data(), Bytes.size(), {.Standard = true, .Triggers = true}, 0x7FFFFFFF, Map,
                        Reason)) {
      EXPECT_NE(Reason, "");
    }
    auto Expected = Reasons.find(Entry.path().filename().string());
    if (Expected != Reasons.end()) {
      EXPECT_EQ(Reason, Expected->second);
    }
    ++Files;
  }
  EXPECT_GE(Files, Reasons.size());
}

TEST(ScriptChoice, WhatCountsAsADeclaration) {
  struct Case {
    const char* Text;
    bool Declares;
  } Cases[] = {
      {"", false},
      {"// function f\n", false},
      {"globals\nendglobals\n", false},
      {"\"function\"", false},
      {"globals\r\n  integer x\r\nendglobals\r\n", true},
      {"type t extends handle", true},
      {"native N takes nothing returns nothing", true},
      {"\n\rfunction", true},
      {"call f()\n", false},
  };
  for (const Case& C : Cases) EXPECT_EQ(DeclaresAnything(C.Text), C.Declares) << C.Text;
}

TEST(ReaderAnswer, OnlyAWholeAnswerDecodes) {
  TReaderAnswer Answer;
  Answer.Opened = true;
  Answer.Entries = {{esFound, "abc"}, {esMissing, ""}, {esFailed, "why"}, {esTooLarge, ""}, {esFound, ""}};
  std::string Bytes = EncodeAnswer(Answer);
  TReaderAnswer Back;
  ASSERT_TRUE(DecodeAnswer(Bytes, Asked(5), Back));
  EXPECT_EQ(Back.Entries[0].Text, "abc");
  EXPECT_EQ(Back.Entries[2].Status, esFailed);
  EXPECT_EQ(Back.Entries[2].Text, "why");
  EXPECT_EQ(Back.Entries[4].Status, esFound);
  EXPECT_FALSE(DecodeAnswer(Bytes, Asked(4), Back));
  EXPECT_FALSE(DecodeAnswer(Bytes, Asked(6), Back));
  for (size_t Cut = 0; Cut < Bytes.size(); ++Cut) EXPECT_FALSE(DecodeAnswer(Bytes.substr(0, Cut), Asked(5), Back));
  EXPECT_FALSE(DecodeAnswer("X", Asked(0), Back));
}

// A file comes in pieces that must add up to the size it announced; one
// whose reading fails midway ends as a failure.
TEST(ReaderAnswer, AFileIsItsPiecesUpToItsAnnouncedSize) {
  auto Answer = [](const std::function<void(TAnswerWriter&)>& Write) {
    std::string Bytes;
    TAnswerWriter Writer([&](std::string_view Piece) {
      Bytes += Piece;
      return true;
    });
    Writer.Opened();
    Write(Writer);
    return Bytes;
  };
  TReaderAnswer Back;
  ASSERT_TRUE(DecodeAnswer(Answer([](TAnswerWriter& W) {
                             W.BeginFile(5);
                             W.Piece("ab");
                             W.Piece("cde");
                             W.EndFile();
                           }),
                           Asked(1), Back));
  EXPECT_EQ(Back.Entries[0].Text, "abcde");
  // Announced larger than the whole answer: a damaged table's claim.
  ASSERT_TRUE(DecodeAnswer(Answer([](TAnswerWriter& W) {
                             W.BeginFile(1 << 20);
                             W.Piece("ab");
                             W.Failed("its data is cut short");
                           }),
                           Asked(1), Back));
  EXPECT_EQ(Back.Entries[0].Status, esFailed);
  EXPECT_EQ(Back.Entries[0].Text, "its data is cut short");
  for (const auto& Wrong : {std::function<void(TAnswerWriter&)>([](TAnswerWriter& W) {
                              W.BeginFile(2);
                              W.Piece("abc");  // more than announced
                              W.EndFile();
                            }),
                            std::function<void(TAnswerWriter&)>([](TAnswerWriter& W) {
                              W.BeginFile(4);
                              W.Piece("abc");  // less
                              W.EndFile();
                            })})
    EXPECT_FALSE(DecodeAnswer(Answer(Wrong), Asked(1), Back));
  // An announced size beyond the limit is refused before any piece.
  std::string Huge = Answer([](TAnswerWriter& W) { W.BeginFile(uint64_t(1) << 40); });
  EXPECT_FALSE(DecodeAnswer([&](char* Into, size_t Size) {
    if (Size > Huge.size()) return false;
    Huge.copy(Into, Size);
    Huge.erase(0, Size);
    return true;
  }, Asked(1), 1 << 20, Back));
}

}  // namespace
