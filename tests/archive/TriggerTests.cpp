// The triggers' two files read in process, as the reader reads them once it
// has taken them out of an archive, and their place in the reader's answer.
#include <gtest/gtest.h>

#include "MakeTriggers.h"
#include "ReaderAnswer.h"
#include "TriggerSources.h"

using namespace torvane;
using torvane::test::MakeWct;
using torvane::test::MakeWtg;
using torvane::test::PutInt;
using torvane::test::TMadeTrigger;

namespace {

TArchiveEntry Found(const std::string& Bytes) { return {esFound, Bytes}; }

std::vector<std::string> Names(const TTriggerSources& Sources) {
  std::vector<std::string> Out;
  for (const TTriggerSource& Source : Sources.Sources) Out.push_back(Source.Name);
  return Out;
}

std::string Ints(std::initializer_list<uint32_t> Values) {
  std::string Out;
  for (uint32_t Value : Values) PutInt(Out, Value);
  return Out;
}

const std::vector<TMadeTrigger> Two = {{"Table", "library Table\nendlibrary\n"}, {"Demo", "scope Demo\nendscope\n"}};

TEST(TriggerSources, WithoutTextsTheNoteSaysWhy) {
  const TArchiveEntry List = Found(MakeWtg(7, Two));
  struct Case {
    TArchiveEntry Texts;
    const char* Note;
  } Cases[] = {
      {{esMissing, ""}, "no war3map.wct inside"},
      {{esTooLarge, ""}, "war3map.wct: larger than 100 bytes"},
      {{esFailed, "its data is corrupt"}, "war3map.wct cannot be read: its data is corrupt"},
      {Found(""), "war3map.wct is damaged (it ends in its header)"},
      {Found(Ints({2, 0})), "war3map.wct has format version 2, not 0 or 1"},
      {Found(Ints({0x80000004, 1})), "war3map.wct has format version 2147483652, not 0 or 1"},
      {Found(Ints({1}) + "comment"), "war3map.wct is damaged (in its custom script)"},
      {Found(Ints({1}) + '\0' + Ints({40}) + "short"), "war3map.wct is damaged (in its custom script)"},
      {Found(Ints({0, 1000, 0})), "war3map.wct is damaged (in its count of triggers)"},
      {Found(Ints({0, 0x80000000})), "war3map.wct is damaged (in its count of triggers)"},
      {Found(Ints({0, 2, 2}) + "a" + '\0' + Ints({9}) + "bcdef"), "war3map.wct is damaged (in the text of trigger 2)"},
      {Found(Ints({0, 2, 0xFFFFFFFF, 0})), "war3map.wct is damaged (in the text of trigger 1)"},
      {Found(MakeWct(1, "", {{"Table", ""}, {"Demo", ""}})), "war3map.wct holds no custom text"},
  };
  for (const Case& C : Cases) {
    TTriggerSources Sources = ReadTriggerSources(C.Texts, List, 100);
    EXPECT_TRUE(Sources.Sources.empty()) << C.Note;
    EXPECT_EQ(Sources.Note, C.Note);
  }
  const std::vector<TMadeTrigger> Disabled = {{"Table", "library Table\nendlibrary\n", false}, {"Demo", ""}};
  TTriggerSources Sources = ReadTriggerSources(Found(MakeWct(0, "", Disabled)), Found(MakeWtg(4, Disabled)), 100);
  EXPECT_TRUE(Sources.Sources.empty());
  EXPECT_EQ(Sources.Note, "war3map.wct holds no custom text of an enabled trigger");
}

// Whatever is wrong with the list, the texts are all there, those it could
// not name named by their place, and the note says why once.
TEST(TriggerSources, AListThatCannotBeReadNamesTriggersByTheirPlace) {
  const TArchiveEntry Texts = Found(MakeWct(0, "", Two));
  const std::string List = MakeWtg(4, Two);
  std::string Version7 = MakeWtg(7, Two);
  Version7.replace(4, 4, Ints({0x80000004}));
  struct Case {
    TArchiveEntry List;
    const char* Why;
    const char* First = "trigger 1";
  } Cases[] = {
      {{esMissing, ""}, "no war3map.wtg inside"},
      {{esFailed, "its data is corrupt"}, "war3map.wtg cannot be read: its data is corrupt"},
      {{esTooLarge, ""}, "war3map.wtg: larger than 100 bytes"},
      {Found("WTF!" + List.substr(4)), "war3map.wtg is not a list of triggers"},
      {Found(Version7), "war3map.wtg has format version 2147483652, not 4 or 7"},
      {Found(MakeWtg(4, {Two[0], Two[1], Two[1]})), "war3map.wtg lists 3 triggers, war3map.wct 2"},
      {Found(List.substr(0, 20)), "war3map.wtg is damaged in its categories"},
      {Found(List.substr(0, List.size() - 1)), "war3map.wtg is damaged in the record of trigger 2", "Table"},
  };
  for (const Case& C : Cases) {
    TTriggerSources Sources = ReadTriggerSources(Texts, C.List, 100);
    EXPECT_EQ(Names(Sources), (std::vector<std::string>{C.First, "trigger 2"})) << C.Why;
    const bool One = std::string(C.First) == "Table";
    EXPECT_EQ(Sources.Note, std::string(One ? "1 trigger is named by its place" : "2 triggers are named by their place") +
                                " in the list and taken whether enabled or not (" + C.Why + ")");
  }
  // Cut anywhere, in both versions: a trigger is named by its record or by
  // its place, never misnamed.
  for (const std::string& Whole : {List, MakeWtg(7, Two)})
    for (size_t Cut = 0; Cut < Whole.size(); ++Cut) {
      std::vector<std::string> Got = Names(ReadTriggerSources(Texts, Found(Whole.substr(0, Cut)), 1 << 20));
      ASSERT_EQ(Got.size(), 2u);
      EXPECT_TRUE(Got[0] == "Table" || Got[0] == "trigger 1") << Got[0];
      EXPECT_EQ(Got[1], "trigger 2");
    }
}

TEST(TriggerSources, EachSourceHasANameOfItsOwn) {
  const std::vector<TMadeTrigger> Triggers = {
      {"custom script", "a"}, {"A", "b"}, {"A", "c"}, {"A (2)", "d"}, {"", "e"}};
  TTriggerSources Sources =
      ReadTriggerSources(Found(MakeWct(1, "s", Triggers)), Found(MakeWtg(7, Triggers)), 1 << 20);
  EXPECT_EQ(Names(Sources), (std::vector<std::string>{"custom script", "custom script (2)", "A", "A (2)",
                                                      "A (2) (2)", "trigger 5"}));
  EXPECT_EQ(Sources.Note, "");
}

// The sources follow the files' entries in the answer, only when asked for,
// within the budget of a file's text.
TEST(ReaderAnswer, TriggersSourcesFollowTheEntriesWhenAskedFor) {
  TReaderAnswer Answer;
  Answer.Opened = true;
  Answer.Entries = {{esMissing, ""}};
  Answer.Triggers = TTriggerSources{{{"Table", std::string(100, 'x')}, {"Demo", ""}}, "a note"};
  const std::string Bytes = EncodeAnswer(Answer);
  const TReaderQuestion Asked{{"war3map.j"}, true};
  TReaderAnswer Back;
  ASSERT_TRUE(DecodeAnswer(Bytes, Asked, Back));
  ASSERT_TRUE(Back.Triggers);
  EXPECT_EQ(Back.Triggers->Note, "a note");
  ASSERT_EQ(Back.Triggers->Sources.size(), 2u);
  EXPECT_EQ(Back.Triggers->Sources[0].Text, std::string(100, 'x'));
  EXPECT_EQ(Back.Triggers->Sources[1].Name, "Demo");
  EXPECT_FALSE(DecodeAnswer(Bytes, {{"war3map.j"}, false}, Back));
  for (size_t Cut = 0; Cut < Bytes.size(); ++Cut) EXPECT_FALSE(DecodeAnswer(Bytes.substr(0, Cut), Asked, Back));
  // Each source counts its name, its text and its bookkeeping.
  EXPECT_TRUE(DecodeAnswer(Bytes, Asked, Back, 2 * 64 + 109));
  EXPECT_FALSE(DecodeAnswer(Bytes, Asked, Back, 2 * 64 + 108));
  Answer.Triggers.reset();
  EXPECT_FALSE(DecodeAnswer(EncodeAnswer(Answer), Asked, Back));
}

}  // namespace
