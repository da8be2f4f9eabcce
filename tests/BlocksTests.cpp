// The document loop, type declarations, globals, natives and function headers.
#include "TestUtil.h"

namespace torvane::test {
namespace {

TEST(Blocks, DocumentLoop) {
  CheckNamedCases({
      {"empty text", "", {}},
      {"empty lines only", "\n\r\n\r\n", {}},
      {"a statement at top level is skipped token by token",
       "set x = 1\ntype a extends handle\n",
       {{eiUnexpectedToken, 1, 1, 3, "Unexpected 'set'"},
        {eiUnexpectedToken, 1, 5, 1, "Unexpected 'x' (identifier)"},
        {eiUnexpectedToken, 1, 7, 1, "Unexpected 'assignment'"},
        {eiUnexpectedToken, 1, 9, 1, "Unexpected '1' (number)"}}},
      {"a stray token after a declaration is reported once",
       "type a extends handle b\n",
       {{eiExpectedToken, 1, 23, 1, "Expected 'newline', but found 'b' (identifier)"}}},
      {"a type without a name", "type extends handle\n",
       {{eiExpectedToken, 1, 6, 7, "Expected 'identifier', but found 'extends'"}}},
      {"a type extending an unknown type", "type id extends widget\n",
       {{eiUndeclaredIdentifier, 1, 17, 6, "Undeclared identifier 'widget'"}}},
      {"each child with errors is marked, the newest first", "//! a\n//! b\n",
       {{eiChildErrors, 2, 1, 5, "Some command has errors"},
        {eiChildErrors, 1, 1, 5, "Some command has errors"}}},
  });
}

TEST(Blocks, Globals) {
  CheckNamedCases({
      {"endglobals needs no line end",
       "globals\nendglobals function f takes nothing returns nothing\nendfunction\n", {}},
      {"a globals block that reaches the end", "globals\ninteger x\n",
       {{eiExpectedToken, 3, 1, 0, "Expected 'endglobals', but found 'end'"}}},
      {"tokens that start no declaration", "globals\n5 +\nendglobals\n",
       {{eiUnexpectedToken, 2, 1, 1, "Unexpected '5' (number)"},
        {eiUnexpectedToken, 2, 3, 1, "Unexpected 'addition'"}}},
      {"constants need a value",
       "globals\nconstant integer x\nconstant integer y = 1\nconstant integer array z\nendglobals\n",
       {{eiConstantNeedInit, 2, 18, 1, "Constant variable 'x' needs initialization"},
        {eiConstantNeedInit, 4, 24, 1, "Constant variable 'z' needs initialization"}}},
      {"arrays take no value, which is still checked",
       "globals\ninteger array a = 1\nreal array b = true\nendglobals\n",
       {{eiArrayInitiation, 2, 15, 1, "Array variable 'a' can't be initialized"},
        {eiArrayInitiation, 3, 12, 1, "Array variable 'b' can't be initialized"},
        {eiConvertType, 3, 16, 4, "Unable to convert type 'boolean constant' to type 'real'"}}},
      {"no arrays of code, also through a declared type",
       "type callback extends code\nglobals\ncode array c\ncallback array d\nendglobals\n",
       {{eiCodeArray, 3, 12, 1, "Type 'code' can't be used to create an array"},
        {eiCodeArray, 4, 16, 1, "Type 'code' can't be used to create an array"}}},
      {"an unknown type switches off the checks of its variable", "globals\nfoo x = 1\nfoo y = x\nendglobals\n",
       {{eiUndeclaredIdentifier, 2, 1, 3, "Undeclared identifier 'foo'"},
        {eiUndeclaredIdentifier, 3, 1, 3, "Undeclared identifier 'foo'"}}},
      {"initialisers: natives only, not the variable itself; a constant from a native that is not "
       "constant runs in the game, with a warning",
       "native n takes nothing returns integer\n"
       "function u takes nothing returns integer\nreturn 1\nendfunction\n"
       "globals\ninteger a = u()\ninteger b = n()\ninteger c = c\nconstant integer d = n()\n"
       "endglobals\n",
       {{eiFunctionInGlobal, 6, 13, 1, "User function 'u' can't be used in globals"},
        {eiUsedInDeclaration, 8, 13, 1, "'c' is used in it's own declaration"},
        {eiFunctionInConstant, 9, 22, 1, "Function 'n' is not constant", svWarning}}},
  });
}

TEST(Blocks, Functions) {
  CheckNamedCases({
      {"a missing return is reported at the end of the body",
       "function f takes nothing returns integer\nendfunction\n",
       {{eiExpectedToken, 2, 1, 11, "Expected 'return', but found 'endfunction'"}}},
      {"a return in one branch is not enough: the end can be reached",
       "function f takes boolean b returns integer\nif b then\nreturn 1\nendif\nendfunction\n",
       {{eiMissingReturn, 5, 1, 11, "Function 'f' can reach its end without returning a value"}}},
      {"no return needed for an unknown return type",
       "function f takes nothing returns foo\nendfunction\n",
       {{eiUndeclaredIdentifier, 1, 34, 3, "Undeclared identifier 'foo'"}}},
      {"a missing endfunction costs one diagnostic",
       "function f takes nothing returns nothing\n"
       "function g takes nothing returns nothing\nendfunction\n"
       "function h takes nothing returns nothing\ncall g()\nendfunction\n",
       {{eiExpectedToken, 2, 1, 8, "Expected 'endfunction', but found 'function'"}}},
      {"constant after a missing endfunction starts a local",
       "function f takes nothing returns nothing\n"
       "constant function g takes nothing returns nothing\nendfunction\n",
       {{eiConstantLocal, 2, 1, 8, "Local variables can not be constant"},
        {eiExpectedToken, 2, 10, 8, "Expected 'local', but found 'function'"}}},
      {"the first statement may share the header's line",
       "native g takes nothing returns nothing\n"
       "function f takes nothing returns nothing call g()\nendfunction\n",
       {}},
      {"a native has no body", "native f takes nothing returns nothing\nendfunction\n",
       {{eiUnexpectedToken, 2, 1, 11, "Unexpected 'endfunction'"}}},
      {"a parameter name twice still makes two parameters",
       "function f takes integer a, integer a returns nothing\nendfunction\n"
       "function g takes nothing returns nothing\ncall f(1)\nendfunction\n",
       {{eiRedeclared, 1, 37, 1, "'a' has already been declared as a variable"},
        {eiParameterCount, 4, 6, 1, "Function 'f' needs 2 parameters, but found 1"}}},
      {"takes without parameters makes one empty slot",
       "function f takes returns integer\nreturn 0\nendfunction\n"
       "function g takes nothing returns nothing\ncall f()\nendfunction\n",
       {{eiExpectedToken, 1, 18, 7, "Expected 'identifier', but found 'returns'"},
        {eiParameterCount, 5, 6, 1, "Function 'f' needs 1 parameters, but found 0"}}},
      {"a second function of one name is checked, calls reach the first",
       "function f takes nothing returns nothing\nendfunction\n"
       "function f takes integer i returns nothing\nset i = true\nendfunction\n"
       "function g takes nothing returns nothing\ncall f()\nendfunction\n",
       {{eiRedeclared, 3, 10, 1, "'f' has already been declared as a function"},
        {eiConvertType, 4, 9, 4, "Unable to convert type 'boolean constant' to type 'integer'"}}},
      {"constancy lasts for one function",
       "constant native n takes nothing returns integer\n"
       "native m takes nothing returns integer\n"
       "constant function k takes nothing returns integer\nreturn n() + m()\nendfunction\n"
       "function q takes nothing returns integer\nreturn m()\nendfunction\n",
       {{eiFunctionInConstant, 4, 14, 1, "Function 'm' is not constant"}}},
      {"header keywords are matched in place",
       "function f nothing returns nothing\nendfunction\n",
       {{eiExpectedToken, 1, 12, 7, "Expected 'takes', but found 'nothing'"}}},
  });
}

// Texts checked one after the other in one scope see each other's names;
// CountErrors counts a tree's records, its children's included.
TEST(Blocks, CheckTextInAScope) {
  Init();
  auto* Scope = new TDocument;
  Scope->Init();
  const std::string First = "type unit extends handle\n";
  const std::string Second = "globals\nunit u\nunit unit\nendglobals\n  //! x\n";
  TDocumentInfo* FirstRoot = CheckText(Scope, First.c_str());
  TDocumentInfo* SecondRoot = CheckText(Scope, Second.c_str());
  EXPECT_EQ(FirstRoot->CountErrors(), 0u);
  EXPECT_EQ(Diagnostics(SecondRoot),
            (std::vector<Diag>{{eiRedeclared, 3, 6, 4, "'unit' has already been declared as a type"},
                               {eiChildErrors, 5, 3, 5, "Some command has errors"}}));
  ASSERT_NE(SecondRoot->Children, nullptr);
  EXPECT_EQ(SecondRoot->Children->Column(), 3);
  const size_t InChild = Diagnostics(SecondRoot->Children).size();
  EXPECT_GT(InChild, 0u);
  EXPECT_EQ(SecondRoot->CountErrors(), 2 + InChild);
  FirstRoot->Free();
  SecondRoot->Free();
  Scope->Free();
  delete Scope;
}

}  // namespace
}  // namespace torvane::test
