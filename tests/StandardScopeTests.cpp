// Standard texts checked once: each later text gets the diagnostics of a
// check of all the texts in one scope, and leaves nothing behind.
#include <functional>
#include <stdexcept>

#include "StandardScope.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Every diagnostic of a tree, the children's included, as one line each.
std::vector<std::string> Rendered(const TDocumentInfo* Document) {
  std::vector<std::string> Lines;
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    std::ostringstream Line;
    Line << Document->Name << ":" << ToDiag(E);
    Lines.push_back(Line.str());
  }
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder())
    for (const std::string& Line : Rendered(Child)) Lines.push_back(Line);
  return Lines;
}

// The later text's diagnostics when the standard texts and it are checked in one fresh scope.
std::vector<std::string> InOneScope(const std::vector<std::string>& Standard, const std::string& Text) {
  Init();
  TDocument Scope;
  Scope.Init();
  for (const std::string& S : Standard) CheckText(&Scope, S.c_str())->Free();
  TDocumentInfo* Root = CheckText(&Scope, Text.c_str());
  std::vector<std::string> Lines = Rendered(Root);
  Root->Free();
  Scope.Free();
  return Lines;
}

std::vector<std::string> After(TStandardScope& Scope, const std::string& Text) {
  std::vector<std::string> Lines;
  Scope.CheckAfter(Text.c_str(), [&](TDocumentInfo* Root) { Lines = Rendered(Root); });
  return Lines;
}

const std::string Standard =
    "type widget extends handle\n"
    "native KillWidget takes widget w returns nothing\n"
    "globals\n"
    "  integer count\n"
    "  constant integer LIMIT = 4\n"
    "endglobals\n"
    "function Tally takes nothing returns integer\n"
    "  local integer n\n"
    "  set count = count + 1\n"
    "  return count\n"
    "endfunction\n";

std::string ManyGlobals(int Count) {
  std::string Text = "globals\n";
  for (int I = 0; I < Count; ++I) Text += "  integer g" + std::to_string(I) + "\n";
  return Text + "endglobals\n";
}

TEST(StandardScope, LaterTextsGetTheDiagnosticsOfOneScope) {
  const std::string LongName(200000, 'x');
  const std::vector<std::string> Texts = {
      // Redeclared standard names, of every kind.
      "globals\n  integer count\n  real Tally\nendglobals\ntype widget extends handle\n"
      "native KillWidget takes nothing returns nothing\n",
      // Uses of the standard declarations, and a local that hides a global.
      "function F takes widget w returns integer\n  local integer count = LIMIT\n"
      "  call KillWidget(w)\n  set count = Tally() + n\n  return count\nendfunction\n",
      // Enough names for the global table to grow, and one used at the end.
      ManyGlobals(3000) + "function G takes nothing returns integer\n  return g2999 + count\nendfunction\n",
      // Names that are parked: missing, and redeclared in the text itself.
      "function takes nothing returns nothing\nendfunction\nglobals\n  integer a\n  integer a\nendglobals\n",
      // A name larger than a pool block, with a block of its own.
      "globals\n  integer " + LongName + "\nendglobals\nfunction H takes nothing returns nothing\n"
      "  set " + LongName + " = g2999\nendfunction\n",
      // A child document.
      "function C takes nothing returns nothing\n//! child\nendfunction\n",
  };
  Init();
  TStandardScope Scope;
  Scope.Init();
  Scope.AddStandard(Standard.c_str())->Free();
  // Twice through, so that each text also follows every other one.
  for (int Round = 0; Round < 2; ++Round)
    for (const std::string& Text : Texts) {
      SCOPED_TRACE(Text.substr(0, 60));
      EXPECT_EQ(After(Scope, Text), InOneScope({Standard}, Text));
    }
  Scope.Free();
}

// A later text is checked in a scope of its own: the standard declarations
// stay as they were, even those it assigns, extends or declares again, and
// what it declared is forgotten. A global has a value when the globals are
// set, or it has none, whatever a function sets later.
TEST(StandardScope, ALaterTextChangesNothingInTheStandardDeclarations) {
  Init();
  TStandardScope Scope;
  Scope.Init();
  Scope.AddStandard(Standard.c_str())->Free();
  auto* Count = static_cast<TVariable*>(FindName(Scope.Scope, "count"));
  auto* Limit = static_cast<TVariable*>(FindName(Scope.Scope, "LIMIT"));
  ASSERT_NE(Count, nullptr);
  ASSERT_NE(Limit, nullptr);
  // The standard text's own "set count" leaves it without a value for the globals.
  EXPECT_FALSE(Count->Initialized);
  EXPECT_TRUE(Limit->Initialized);
  const TIdentifier* Last = Scope.Scope.FLast;
  const uint32_t Names = Scope.Scope.FCount;
  Scope.CheckAfter("function F takes nothing returns nothing\n  set count = 2\nendfunction\n"
                   "globals\n  integer copy = count\nendglobals\n",
                   [&](TDocumentInfo* Root) {
                     EXPECT_FALSE(Count->Initialized);
                     EXPECT_EQ(Diagnostics(Root), (std::vector<Diag>{{eiGlobalNotSet, 5, 18, 5,
                                                                       "Global variable 'count' is read in "
                                                                       "globals before it is set"}}));
                   });
  EXPECT_FALSE(Count->Initialized);
  EXPECT_EQ(FindName(Scope.Scope, "F"), nullptr);
  Scope.CheckAfter(
      "type box extends widget\nglobals\n  integer count\nendglobals\n"
      "function F takes nothing returns nothing\n  set count = 2\nendfunction\n",
      [&](TDocumentInfo*) {
        EXPECT_FALSE(Count->Initialized);
        EXPECT_EQ(FindName(Scope.Scope, "F"), nullptr);
      });
  EXPECT_EQ(Scope.Scope.FLast, Last);
  EXPECT_EQ(Scope.Scope.FCount, Names);
  EXPECT_EQ(Last->Next, nullptr);
  EXPECT_FALSE(Count->Initialized);
  Scope.Free();
}

// A check cut short by an exception (here from the scanner's hook, as by
// one that runs out of memory) inside a global's or a local's initialiser
// leaves nothing of it to the next check on the thread.
TEST(StandardScope, ACheckAfterOneCutShortGetsWhatItGetsAlone) {
  Init();
  TStandardScope Scope;
  Scope.Init();
  Scope.AddStandard(Standard.c_str())->Free();
  const std::string Later =
      "function F takes integer k returns integer\n  local integer n = Tally()\n"
      "  if k > 0 then\n    set n = F(k - 1)\n  endif\n  return n\nendfunction\n";
  const std::vector<std::string> Alone = After(Scope, Later);
  ASSERT_EQ(Alone, InOneScope({Standard}, Later));
  for (const std::string Cut : {"globals\n  integer a = Tally() // cut\n  integer b\nendglobals\n",
                                "function G takes nothing returns nothing\n  local integer n = G() // cut\n"
                                "  return\nendfunction\n"}) {
    SCOPED_TRACE(Cut);
    ReadPassed = [](void*, const char*) { throw std::runtime_error("cut short"); };
    ReadMark = Cut.c_str() + Cut.find("// cut");
    EXPECT_THROW(After(Scope, Cut), std::runtime_error);
    ReadPassed = nullptr;
    ReadMark = nullptr;
    EXPECT_EQ(After(Scope, Later), Alone);
  }
  Scope.Free();
}

// Every map of the corpus, in turn and then the first again, after the
// standard files checked once.
TEST(StandardScopeCorpus, EveryMapAsInOneScope) {
  const std::string Corpus = TORVANE_CORPUS;
  if (ReadFile(Corpus + "/std/common.j").empty()) GTEST_SKIP() << "no corpus at " << Corpus;
  const std::vector<std::string> Std = {ReadFile(Corpus + "/std/common.j"), ReadFile(Corpus + "/std/Blizzard.j")};
  Init();
  TStandardScope Scope;
  Scope.Init();
  for (const std::string& Text : Std) Scope.AddStandard(Text.c_str())->Free();
  std::vector<std::string> Maps = {"5211dota", "defendwintercastle", "footmen-vs-grunts",
                                   "warcraftmaul", "tribute-alliance", "5211dota"};
  for (const std::string& Map : Maps) {
    SCOPED_TRACE(Map);
    const std::string Text = ReadFile(Corpus + "/maps/" + Map + ".j");
    EXPECT_EQ(After(Scope, Text), InOneScope(Std, Text));
  }
  Scope.Free();
}

}  // namespace
}  // namespace torvane::test
