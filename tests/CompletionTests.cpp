// The context at a caret, marked "|" in each script, and the declarations
// offered there; and the folds of a script.
#include "Completion.h"
#include "Folding.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

const char* const KindNames[] = {"nothing", "line start", "call", "assign", "type", "function reference", "expression"};
const char* const BlockNames[] = {"top", "globals", "function"};

// The script without its caret mark, and the caret's offset.
std::pair<std::string, uint32_t> Caret(std::string Script) {
  size_t At = Script.find('|');
  Script.erase(At, 1);
  return {Script, uint32_t(At)};
}

std::string Describe(const std::string& Text, const TContext& C) {
  auto Slice = [&](TSpan S) { return Text.substr(S.Start, S.Stop - S.Start); };
  std::string Out = std::string(KindNames[C.Kind]) + " in " + BlockNames[C.Block];
  if (C.Word.Stop > C.Word.Start) Out += " word " + Slice(C.Word);
  if (C.InCall) Out += " call " + Slice(C.Callee) + " #" + std::to_string(C.Argument);
  if (!C.ExpectedType.empty()) Out += " wants " + C.ExpectedType;
  if (C.Target.Stop > C.Target.Start) Out += " wants type of " + Slice(C.Target);
  if (C.Returned) Out += " wants return type";
  if (C.NothingFits) Out += " or nothing";
  return Out;
}

TEST(Completion, ContextOfTheCaret) {
  const std::string Function = "function F takes nothing returns integer\n";
  const std::pair<std::string, std::string> Cases[] = {
      {Function + "    |", "line start in function"},
      {Function + "    ca|", "line start in function word ca"},
      {Function + "    call Cre|", "call in function word Cre"},
      {Function + "    debug call |", "call in function"},
      {Function + "    set |", "assign in function"},
      {Function + "    set x = |", "expression in function wants type of x"},
      {Function + "    set x[|", "expression in function wants integer"},
      {Function + "    local integer i = Get|", "expression in function word Get wants integer"},
      {Function + "    local |", "type in function"},
      {Function + "    local unit |", "nothing in function"},
      {Function + "    call KillUnit(|", "expression in function call KillUnit #0"},
      {Function + "    call F(a, G(b), |", "expression in function call F #2"},
      {Function + "    call F(a, G(b|", "expression in function word b call G #0"},
      {Function + "    call F(a |", "nothing in function call F #0"},
      {Function + "    if (x and |", "expression in function wants boolean"},
      {Function + "    if (|", "expression in function"},
      {Function + "    if |", "expression in function wants boolean"},
      {Function + "    exitwhen not |", "expression in function wants boolean"},
      {Function + "    return |", "expression in function wants return type"},
      {Function + "    call TimerStart(t, 1, false, function |", "function reference in function call TimerStart #3"},
      {Function + "    call X(\"a, (|", "nothing in function"},
      {Function + "    // call |", "nothing in function"},
      {Function + "    set x = 12|", "nothing in function"},
      {Function + "    set x = y |", "nothing in function"},
      {"function F takes integer a, |", "type in top"},
      {"function F takes |", "type in top or nothing"},
      {"function F takes integer |", "nothing in top"},
      {"function F takes nothing returns |", "type in top or nothing"},
      {"function |", "nothing in top"},
      {"|", "line start in top"},
      {"nat|", "line start in top word nat"},
      {"constant |", "line start in top"},
      {"type a extends |", "type in top"},
      {"globals\n    |", "line start in globals"},
      {"globals\n    constant |", "type in globals"},
      {"globals\n    integer array |", "nothing in globals"},
      {"globals\n    integer |", "nothing in globals"},
      {"globals\n    constant real X = |", "expression in globals wants real"},
      {"globals\nendglobals\n|", "line start in top"},
      {Function + "endfunction\r\n|", "line start in top"},
  };
  for (const auto& [Script, Expected] : Cases) {
    auto [Text, At] = Caret(Script);
    EXPECT_EQ(Describe(Text, ContextAt(Text, At)), Expected) << Script;
  }
}

// The names offered, best first, with Line typed on the empty line of the
// indexed text Text, Script, since its check.
std::string Offered(const TIndex& Index, uint32_t Text, const std::string& Script, const std::string& Line) {
  const uint32_t Body = uint32_t(Script.find("    \n") + 4);
  std::string Typed = Script;
  Typed.insert(Body, Line);
  // The text typed since the check stands at Body in the checked one.
  std::string Out;
  for (const TCandidate& C : CompletionsAt(Index, Text, Typed, Body + uint32_t(Line.size()), Body).Offered)
    Out += (C.Declaration == NoDeclaration ? std::string(C.Keyword) : Index.Declaration(C.Declaration).Name) + " ";
  return Out;
}

TEST(Completion, CandidatesFitTheContextAndComeBestFirst) {
  const std::string Script =
      "type widget extends handle\n"
      "type unit extends widget\n"
      "native CreateUnit takes integer id returns unit\n"
      "native CreateItem takes nothing returns widget\n"
      "native GetCount takes nothing returns integer\n"
      "globals\n"
      "    constant integer CAP = 3\n"
      "    unit last\n"
      "endglobals\n"
      "function Go takes unit u returns nothing\n"
      "    local widget w = null\n"
      "    \n"
      "endfunction\n";
  TIndex Index;
  CheckIndexed(Index, {Script});
  auto Offer = [&](const std::string& Line) { return Offered(Index, 0, Script, Line); };
  EXPECT_EQ(Offer("call Cre"), "CreateUnit CreateItem ");
  EXPECT_EQ(Offer("call cu"), "CreateUnit ");  // letters in order, regardless of case
  EXPECT_EQ(Offer("set "), "u w last ");
  // A unit fits a widget: the local and parameter first, then values of the type.
  EXPECT_EQ(Offer("set w = "), "u w CreateUnit CreateItem last GetCount CAP Go true false null not function ");
  EXPECT_EQ(Offer("call CreateUnit("), "u w GetCount CAP CreateUnit CreateItem last Go true false null not function ");
  EXPECT_EQ(Offer("local w"), "widget ");
  EXPECT_EQ(Offer("lo"), "local loop ");
}

// After the standard files, a map's own names, and what starts with the
// word typed, come first.
TEST(Completion, NamesThatStartWithTheWordAndTheScriptsOwnComeFirst) {
  const std::string Standard =
      "type widget extends handle\n"
      "native CameraSetupGetField takes nothing returns nothing\n"
      "native CreateUnit takes nothing returns nothing\n"
      "native KillUnit takes nothing returns nothing\n";
  const std::string Own =
      "type spell extends widget\n"
      "function CreepSpawn takes nothing returns nothing\nendfunction\n"
      "function Main takes nothing returns nothing\n    \nendfunction\n";
  TIndex Index;
  CheckIndexed(Index, {Standard, Own});
  auto Offer = [&](const std::string& Line) { return Offered(Index, 1, Own, Line); };
  EXPECT_EQ(Offer("call "), "CreepSpawn Main CameraSetupGetField CreateUnit KillUnit ");
  EXPECT_EQ(Offer("call Cre"), "CreepSpawn CreateUnit CameraSetupGetField ");
  EXPECT_EQ(Offer("call cre"), "CreepSpawn CreateUnit CameraSetupGetField ");
  EXPECT_EQ(Offer("call Kill"), "KillUnit ");
  EXPECT_EQ(Offer("local "), "integer real string boolean code handle spell widget ");
  EXPECT_EQ(Offer("local s"), "string spell ");
}

TEST(Folding, BlocksAndCommentRuns) {
  const std::string Text =
      "// one\n"              // 0
      "// two\n"              // 1
      "globals\n"             // 2
      "endglobals\n"          // 3
      "function F takes nothing returns nothing\r\n"  // 4
      "    if a then\n"       // 5
      "        loop\n"        // 6
      "        endloop\n"     // 7
      "    elseif b then\n"   // 8
      "    endif\n"           // 9
      "    //! child\n"       // 10
      "    // alone\n"        // 11
      "    if c then\n"       // 12
      "endfunction\n"         // 13
      "constant native N takes nothing returns nothing\n";
  std::vector<std::string> Found;
  auto LineOf = [&](uint32_t Offset) {
    int Line = 0;
    for (uint32_t I = 0; I < Offset; ++I)
      if (Text[I] == '\n') ++Line;
    return Line;
  };
  for (const TFold& F : Folds(Text))
    Found.push_back(std::to_string(LineOf(F.Start)) + "-" + std::to_string(LineOf(F.Stop)) +
                    (F.Comment ? " comment" : ""));
  // The unclosed "if" on line 12 is dropped by "endfunction".
  EXPECT_EQ(Found, (std::vector<std::string>{"0-1 comment", "2-3", "4-13", "5-9", "6-7"}));
}

}  // namespace
}  // namespace torvane::test
