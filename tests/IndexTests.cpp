// The index of names a check fills: its declarations and uses over a small
// script, the questions it answers, and its resolutions over the corpus.
#include <map>
#include <sstream>

#include "Index.h"
#include "StandardScope.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Checks the texts in one scope with an index on; the index outlives the check.
struct TIndexed {
  TIndex Index;
  std::vector<std::string> Texts;
  std::vector<std::vector<Diag>> Diags;

  explicit TIndexed(std::vector<std::string> Checked, const TIndex* Base = nullptr)
      : Index(Base), Texts(std::move(Checked)) {
    Diags = CheckIndexed(Index, Texts);
  }

  std::string Slice(uint32_t Text, TSpan Span) const {
    std::string S = Texts.at(Text - Index.FirstText()).substr(Span.Start, Span.Stop - Span.Start);
    for (size_t At; (At = S.find('\n')) != std::string::npos;) S.replace(At, 1, " / ");
    return S;
  }
  // The offset of the Nth (from 0) occurrence of Needle in the last text, plus Shift.
  uint32_t At(const std::string& Needle, int Nth = 0, int Shift = 0) const {
    size_t Found = Texts.back().find(Needle);
    while (Nth-- > 0) Found = Texts.back().find(Needle, Found + 1);
    EXPECT_NE(Found, std::string::npos) << Needle;
    return uint32_t(Found + Shift);
  }
  uint32_t LastText() const { return Index.EndText() - 1; }
};

std::string Describe(const TIndexed& I, uint32_t Id) {
  const TIndexedDeclaration& D = I.Index.Declaration(Id);
  std::ostringstream Out;
  Out << DeclarationKindNames[D.Kind] << " " << D.Name;
  if (!D.Type.empty()) Out << " : " << D.Type;
  if (D.Array) Out << " array";
  if (D.Constant) Out << " constant";
  if (D.Rejected) Out << " rejected";
  if (D.Parameters) Out << " (" << D.Parameters << " parameters)";
  if (!D.Value.empty()) Out << " = " << D.Value;
  if (D.Function != NoDeclaration) Out << " in " << I.Index.Declaration(D.Function).Name;
  Out << " [" << I.Slice(D.Text, D.Whole) << "]";
  if (D.Body.Stop > D.Body.Start) Out << " body [" << I.Slice(D.Text, D.Body) << "]";
  return Out.str();
}

const char* const Script =
    "type agent extends handle\n"
    "constant native CreateThing takes integer id, real x returns agent\n"
    "globals\n"
    "    constant integer MAX = 12 // the most\n"
    "    integer array counts\n"
    "    agent last = null\n"
    "endglobals\n"
    "function Helper takes integer n returns integer\n"
    "    return n * 2\n"
    "endfunction\n"
    "function Main takes nothing returns nothing\n"
    "    local integer i = Helper(MAX)\n"
    "    local agent i\n"
    "    set counts[i] = i\n"
    "//! child\n"
    "    set last = CreateThing(i, 1.0)\n"
    "    call Missing(i)\n"
    "    Unknown = 3\n"
    "    call Main()\n"
    "    call ExecuteFunc(function Helper)\n"
    "endfunction";

TEST(Index, RecordsEveryDeclarationWithItsRanges) {
  TIndexed I({Script});
  std::vector<std::string> Found;
  for (uint32_t Id = 0; Id < I.Index.EndDeclaration(); ++Id) Found.push_back(Describe(I, Id));
  const std::vector<std::string> Expected = {
      "type agent : handle [type agent extends handle]",
      "native CreateThing : agent constant (2 parameters) "
      "[constant native CreateThing takes integer id, real x returns agent]",
      "parameter id : integer in CreateThing [integer id]",
      "parameter x : real in CreateThing [real x]",
      "constant MAX : integer = 12 [constant integer MAX = 12]",
      "global counts : integer array [integer array counts]",
      "global last : agent = null [agent last = null]",
      "function Helper : integer (1 parameters) "
      "[function Helper takes integer n returns integer /     return n * 2 / endfunction] "
      "body [ /     return n * 2 / ]",
      "parameter n : integer in Helper [integer n]",
      "function Main : nothing [function Main takes nothing returns nothing /     local integer i "
      "= Helper(MAX) /     local agent i /     set counts[i] = i / //! child /     set last = "
      "CreateThing(i, 1.0) /     call Missing(i) /     Unknown = 3 /     call Main() /     call "
      "ExecuteFunc(function Helper) / endfunction] body [ /     local integer i = Helper(MAX) /   "
      "  local agent i /     set counts[i] = i / //! child /     set last = CreateThing(i, 1.0) / "
      "    call Missing(i) /     Unknown = 3 /     call Main() /     call ExecuteFunc(function "
      "Helper) / ]",
      "local i : integer in Main [local integer i = Helper(MAX)]",
      "local i : agent rejected in Main [local agent i]",
  };
  EXPECT_EQ(Found, Expected);
}

TEST(Index, RecordsEveryLookedUpNameWithWhatItResolvedTo) {
  TIndexed I({Script});
  std::vector<std::string> Found;
  for (const TIndexedUse& Use : I.Index.Text(0).Uses) {
    uint32_t Id = I.Index.Resolve(Use);
    std::string Target = Id != NoDeclaration ? DeclarationKindNames[I.Index.Declaration(Id).Kind]
                         : Use.Key               ? "built-in"
                                                 : "nothing";
    Found.push_back(I.Slice(0, Use.Span) + " -> " + Target);
  }
  // Names inside the child that "//!" opens are not in the root's text.
  const std::vector<std::string> Expected = {
      "handle -> built-in", "integer -> built-in", "real -> built-in", "agent -> type",
      "integer -> built-in", "integer -> built-in", "agent -> type",
      "integer -> built-in", "integer -> built-in", "n -> parameter", "integer -> built-in",
      "Helper -> function", "MAX -> constant", "agent -> type", "counts -> global",
      "i -> local", "i -> local", "last -> global", "CreateThing -> native", "i -> local",
      "Missing -> nothing", "i -> local", "Unknown -> nothing", "Main -> function",
      "ExecuteFunc -> nothing", "Helper -> function"};
  EXPECT_EQ(Found, Expected);
}

TEST(Index, AnswersWhatANameAtAnOffsetStandsFor) {
  TIndexed I({Script});
  const uint32_t T = I.LastText();
  auto Name = [&](uint32_t Id) { return Id == NoDeclaration ? "-" : I.Index.Declaration(Id).Name; };
  auto Kind = [&](uint32_t Id) {
    return Id == NoDeclaration ? "-" : DeclarationKindNames[I.Index.Declaration(Id).Kind];
  };
  struct Case {
    uint32_t Offset;
    std::string Name, Kind;
  };
  const Case Cases[] = {
      {I.At("Helper(MAX)"), "Helper", "function"},          // first byte of a use
      {I.At("Helper(MAX)", 0, 5), "Helper", "function"},    // last byte
      {I.At("MAX)", 0, 3), "MAX", "constant"},              // right after the name
      {I.At("function Helper"), "-", "-"},                  // a keyword
      {I.At("function Helper", 0, 9), "Helper", "function"},  // the declaration itself
      {I.At("1.0"), "-", "-"},
      {I.At("Missing"), "-", "-"},                          // unresolved
      {I.At("the most"), "-", "-"},                         // a comment
      {I.At("child"), "-", "-"},
      {I.At("set counts[i] = i", 0, 11), "i", "local"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name + " at " + std::to_string(C.Offset));
    uint32_t Id = I.Index.TargetAt(T, C.Offset);
    EXPECT_EQ(Name(Id), C.Name);
    EXPECT_EQ(Kind(Id), C.Kind);
  }
  const uint32_t Main = I.Index.TargetAt(T, I.At("call Main", 0, 5));
  EXPECT_EQ(I.Index.FunctionAt(T, I.At("call Main")), Main);
  EXPECT_EQ(I.Index.FunctionAt(T, I.At("return n")), Main - 2);
  EXPECT_EQ(I.Index.FunctionAt(T, I.At("function Main")), NoDeclaration);
  EXPECT_EQ(I.Index.FunctionAt(T, I.At("endglobals")), NoDeclaration);

  const uint32_t Local = I.Index.TargetAt(T, I.At("set counts[i]", 0, 11));
  std::vector<std::string> Where;
  for (const TTextSpan& R : I.Index.References(Local, true)) Where.push_back(std::to_string(R.Span.Start));
  const std::vector<std::string> Expected = {
      std::to_string(I.At("i = Helper")),    std::to_string(I.At("[i]", 0, 1)),
      std::to_string(I.At("] = i", 0, 4)),   std::to_string(I.At("(i, 1.0", 0, 1)),
      std::to_string(I.At("Missing(i)", 0, 8))};
  EXPECT_EQ(Where, Expected);
  EXPECT_EQ(I.Index.References(Local, false).size(), 4u);
}

TEST(Index, VisibleNamesAreThoseTheCheckerWouldFindThere) {
  TIndexed I({Script});
  const uint32_t T = I.LastText();
  auto Names = [&](uint32_t Offset) {
    std::string Out;
    for (uint32_t Id : I.Index.VisibleAt(T, Offset)) Out += I.Index.Declaration(Id).Name + " ";
    return Out;
  };
  // Locals and parameters first, then the globals declared before; a later
  // function is not visible yet, and the rejected second "i" never is.
  EXPECT_EQ(Names(I.At("return n")), "n agent CreateThing MAX counts last Helper ");
  EXPECT_EQ(Names(I.At("set counts")), "i agent CreateThing MAX counts last Helper Main ");
  EXPECT_EQ(Names(I.At("globals")), "agent CreateThing ");
}

// A use of a standard declaration resolves into the base index, whose texts
// and declarations come first in the numbering.
TEST(Index, RestsOnTheIndexOfTheStandardTexts) {
  const std::string Standard = "type widget extends handle\nnative KillWidget takes widget w returns nothing\n";
  Init();
  TIndex Base;
  TStandardScope Scope;
  Scope.Init();
  CurrentIndex = &Base;
  Scope.AddStandard(Standard.c_str())->Free();
  const std::string Map = "function F takes widget w returns nothing\n  call KillWidget(w)\nendfunction\n";
  for (int Round = 0; Round < 2; ++Round) {
    TIndex Own(&Base);
    CurrentIndex = &Own;
    Scope.CheckAfter(Map.c_str(), [](TDocumentInfo* Root) { EXPECT_EQ(Root->Errors, nullptr); });
    EXPECT_EQ(Own.FirstText(), 1u);
    EXPECT_EQ(Own.FirstDeclaration(), 3u);
    const uint32_t Call = uint32_t(Map.find("KillWidget"));
    const uint32_t Native = Own.TargetAt(1, Call);
    ASSERT_EQ(Native, 1u);
    EXPECT_EQ(Own.Declaration(Native).Text, 0u);
    EXPECT_EQ(Own.Declaration(Native).NameSpan.Start, Standard.find("KillWidget"));
    std::vector<TTextSpan> Uses = Own.References(Own.TargetAt(0, uint32_t(Standard.find("widget"))), false);
    // The type is used by the native's parameter and the function's.
    ASSERT_EQ(Uses.size(), 2u);
    EXPECT_EQ(Uses[0].Text, 0u);
    EXPECT_EQ(Uses[1].Text, 1u);
    // The parameter w of F hides nothing of the base: it is F's own.
    EXPECT_EQ(Own.Declaration(Own.TargetAt(1, uint32_t(Map.find("(w)") + 1))).Function, 3u);
  }
  CurrentIndex = nullptr;
  Scope.Free();
}

// Over the real maps: a name the index leaves unresolved is one the checker
// reported there, every undeclared name is an unresolved one, and a name
// resolves to a declaration of the same spelling.
TEST(IndexCorpus, ResolvesAsTheCheckerReports) {
  const std::string Corpus = TORVANE_CORPUS;
  if (ReadFile(Corpus + "/std/common.j").empty()) GTEST_SKIP() << "no corpus at " << Corpus;
  std::vector<std::string> Standard = {ReadFile(Corpus + "/std/common.j"), ReadFile(Corpus + "/std/Blizzard.j")};
  Init();
  TIndex Base;
  TStandardScope Scope;
  Scope.Init();
  CurrentIndex = &Base;
  for (const std::string& Text : Standard) Scope.AddStandard(Text.c_str())->Free();
  for (const char* Map : {"5211dota", "defendwintercastle", "footmen-vs-grunts", "warcraftmaul",
                          "tribute-alliance"}) {
    SCOPED_TRACE(Map);
    const std::string Text = ReadFile(Corpus + "/maps/" + Map + ".j");
    TIndex Own(&Base);
    CurrentIndex = &Own;
    std::map<uint32_t, TErrorType> Reported;
    Scope.CheckAfter(Text.c_str(), [&](TDocumentInfo* Root) {
      for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
        Reported.emplace(uint32_t(E->Start - Text.c_str()), E->ErrorType);
    });
    size_t Unresolved = 0, Undeclared = 0;
    for (const TIndexedUse& Use : Own.Text(2).Uses) {
      const std::string Name = Text.substr(Use.Span.Start, Use.Span.Stop - Use.Span.Start);
      if (!Use.Key) {
        ++Unresolved;
        EXPECT_TRUE(Reported.count(Use.Span.Start)) << Name << " at " << Use.Span.Start;
        continue;
      }
      const uint32_t Id = Own.Resolve(Use);
      if (Id != NoDeclaration) EXPECT_EQ(Own.Declaration(Id).Name, Name);
      else EXPECT_TRUE(Name == "integer" || Name == "real" || Name == "boolean" || Name == "string" ||
                       Name == "handle" || Name == "code")
          << Name;
    }
    for (const auto& [Offset, Kind] : Reported) {
      if (Kind != eiUndeclaredIdentifier) continue;
      ++Undeclared;
      const TIndexedUse* Use = Own.UseAt(2, Offset);
      EXPECT_TRUE(Use && !Use->Key && Use->Span.Start == Offset) << Offset;
    }
    EXPECT_GE(Unresolved, Undeclared);
    for (uint32_t Id = Own.FirstDeclaration(); Id < Own.EndDeclaration(); ++Id) {
      const TIndexedDeclaration& D = Own.Declaration(Id);
      EXPECT_EQ(Text.substr(D.NameSpan.Start, D.NameSpan.Stop - D.NameSpan.Start), D.Name);
    }
  }
  CurrentIndex = nullptr;
  Scope.Free();
}

}  // namespace
}  // namespace torvane::test
