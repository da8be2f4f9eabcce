// The check of a rename: the renamed text checked again after the same
// standard text and compared with the text as it is, over small scripts
// whose renames keep or change what the check finds.
#include "RenameCheck.h"
#include "StandardScope.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

const char* const Standard =
    "type widget extends handle\n"
    "type unit extends widget\n"
    "native KillUnit takes unit whichUnit returns nothing\n";

struct TRenameCase {
  const char* Name;
  std::string Script;
  std::string Target;  // the first occurrence in Script is the declaration renamed
  std::string NewName;
  // "" when accepted, else the kind and where it is: the first occurrence of Where.
  std::string Problem, Where;
};

const char* const KindNames[] = {"declared in function", "declared", "would hide", "reported",
                                 "no longer reported", "rebound"};

TEST(RenameCheck, KeepsOrChangesWhatTheCheckFinds) {
  const std::string Globals = "globals\n  integer g = 0\n  unit array units\nendglobals\n";
  const TRenameCase Cases[] = {
      {"a local used three times, to a longer name, a diagnostic after each use",
       Globals + "function F takes nothing returns integer\n  local integer a = 1\n  set a = a + x\n"
                 "  return a + y\nendfunction\n",
       "a =", "a_longer_name", "", ""},
      {"a function named in a diagnostic's message, to a shorter name",
       Globals + "function Helper takes nothing returns nothing\nendfunction\n"
                 "function F takes nothing returns nothing\n  call Helper(1)\n  call Missing()\nendfunction\n",
       "Helper", "H", "", ""},
      {"a global array to a local of a function that does not use it",
       Globals + "function F takes nothing returns nothing\n  local integer u = 0\nendfunction\n", "units",
       "u", "reported", "u = 0"},
      {"a function to the name an undeclared call uses",
       Globals + "function Helper takes nothing returns nothing\nendfunction\n"
                 "function F takes nothing returns nothing\n  call Missing()\nendfunction\n",
       "Helper", "Missing", "no longer reported", "Missing()"},
      {"a local to a global the function uses, hidden without a diagnostic",
       Globals + "function F takes nothing returns integer\n  local integer a = 1\n  return g + a\nendfunction\n",
       "a =", "g", "rebound", "g + a"},
      {"a parameter to the name of a standard native the function calls",
       Globals + "function F takes unit a returns nothing\n  call KillUnit(a)\nendfunction\n", "a returns",
       "KillUnit", "reported", "a returns"},
  };
  Init();
  TIndex Base;
  TStandardScope Scope;
  Scope.Init();
  CurrentIndex = &Base;
  Scope.AddStandard(Standard)->Free();
  CurrentIndex = nullptr;
  for (const TRenameCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const uint32_t Target = uint32_t(C.Script.find(C.Target));
    ASSERT_NE(Target, uint32_t(std::string::npos));
    TRenameCheck Check = CheckRename(Scope, Base, C.Script, Target, C.NewName);
    if (C.Problem.empty()) {
      EXPECT_FALSE(Check.Problem) << KindNames[Check.Problem->Kind] << " at " << Check.Problem->Offset;
    } else {
      ASSERT_TRUE(Check.Problem);
      EXPECT_EQ(KindNames[Check.Problem->Kind], C.Problem);
      EXPECT_EQ(Check.Problem->Offset, C.Script.find(C.Where));
    }
    // Every place holds the old name, the declaration's first.
    const std::string OldName = C.Target.substr(0, C.Target.find(' '));
    ASSERT_FALSE(Check.Places.empty());
    EXPECT_EQ(Check.Places[0].Start, Target);
    for (const TSpan& P : Check.Places) EXPECT_EQ(C.Script.substr(P.Start, P.Stop - P.Start), OldName);
  }
  Scope.Free();
}

}  // namespace
}  // namespace torvane::test
