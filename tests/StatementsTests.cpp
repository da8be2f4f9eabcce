// Statements of function bodies: locals, set, call, return, if, loop, exitwhen.
#include "Expressions.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// A function with an integer and a boolean parameter; its statements begin on line 2.
std::string Body(const std::string& Statements) {
  return "function f takes integer p, boolean b returns nothing\n" + Statements +
         "endfunction\n";
}

const char* const LostLocal = "Local variable declarations must be at the start of a function";

TEST(Statements, Locals) {
  CheckNamedCases({
      {"a local after a statement is still declared",
       Body("local integer x\nset x = 1\nlocal integer y\nset y = x\n"),
       {{eiLostLocal, 4, 1, 5, LostLocal}}},
      {"empty lines and constant locals keep the section open",
       Body("local integer x\n\nconstant local integer y = 1\nlocal integer z\n"),
       {{eiConstantLocal, 4, 1, 8, "Local variables can not be constant"}}},
      {"debug closes the section", Body("debug set p = 1\nlocal integer x\n"),
       {{eiLostLocal, 3, 1, 5, LostLocal}}},
      {"a local without the keyword, even first", Body("integer x = 1\nset p = x\n"),
       {{eiLostLocal, 2, 1, 7, LostLocal}}},
      {"arrays of code, and arrays with a value",
       Body("local code array c\nlocal integer array a = 2.5\n"),
       {{eiCodeArray, 2, 18, 1, "Type 'code' can't be used to create an array"},
        {eiArrayInitiation, 3, 21, 1, "Array variable 'a' can't be initialized"},
        {eiConvertType, 3, 25, 3, "Unable to convert type 'real constant' to type 'integer'"}}},
      {"the initialiser context: itself, and its own function",
       "function f takes nothing returns integer\nlocal integer x = f()\nlocal integer y = y\n"
       "set x = f()\nreturn x\nendfunction\n",
       {{eiRecursiveLocals, 2, 19, 1,
         "Recursive function calls are not permitted in local declarations"},
        {eiUsedInDeclaration, 3, 19, 1, "'y' is used in it's own declaration"}}},
  });
}

TEST(Statements, SetAndCall) {
  const std::string Globals = "globals\ninteger array a\ninteger n\nendglobals\n";
  CheckNamedCases({
      {"an assignment without set", Body("local integer x\nx = 1\nset p = x\n"),
       {{eiExpectedToken, 3, 1, 1, "Expected 'set', but found 'x' (identifier)"}}},
      {"a call without call",
       "function g takes nothing returns nothing\nendfunction\n" + Body("g()\n"),
       {{eiExpectedToken, 4, 1, 1, "Expected 'call', but found 'g' (identifier)"}}},
      {"an unknown name starts no statement", Body("foo = 1\n"),
       {{eiUnexpectedToken, 2, 1, 3, "Unexpected 'foo' (identifier)"},
        {eiUnexpectedToken, 2, 5, 1, "Unexpected 'assignment'"},
        {eiUnexpectedToken, 2, 7, 1, "Unexpected '1' (number)"}}},
      {"array targets need an integer index, plain ones none",
       Globals + Body("set a = 1\nset a[true] = 1\nset n[1] = 1\nset a[1] = 1\n"),
       {{eiVariableArray, 6, 5, 1, "Variable 'a' is an array"},
        {eiConvertType, 7, 7, 4, "Unable to convert type 'boolean constant' to type 'integer'"},
        {eiVariableNotArray, 8, 5, 1, "Variable 'n' is not an array"}}},
      {"the value is read before the target is set", Body("local integer x\nset x = x + 1\n"),
       {{eiUninitializedVariable, 3, 9, 1, "'x' is used before it's initialized"}}},
      {"a constant function assigns only its locals and parameters",
       "globals\ninteger g\nconstant integer c = 1\nendglobals\n"
       "constant function k takes integer p returns nothing\nlocal integer l\n"
       "set g = 1\nset l = 2\nset p = 3\nendfunction\n"
       "function h takes nothing returns nothing\nset c = 2\nendfunction\n",
       {{eiVariableAssignmentInConstant, 7, 5, 1, "Can't assign to variable 'g' in a constant function"}}},
      {"calls need a parameter list",
       "native n takes nothing returns integer\n" + Body("call n\ncall nosuch\n"),
       {{eiNoFunctionParams, 3, 6, 1, "Function calls must have a parameter list"},
        {eiUndeclaredIdentifier, 4, 6, 6, "Undeclared identifier 'nosuch'"},
        {eiNoFunctionParams, 4, 6, 6, "Function calls must have a parameter list"}}},
      {"debug prefixes set, call, if and loop only",
       "native n takes nothing returns nothing\n" +
           Body("debug set p = 1\ndebug call n()\ndebug return\ndebug loop\nendloop\n"
                "debug if b then\nendif\n"),
       {{eiUnexpectedToken, 5, 1, 5, "Unexpected 'debug'"}}},
      {"a stray token after a statement", Body("set p = 1 2\n"),
       {{eiExpectedToken, 2, 11, 1, "Expected 'newline', but found '2' (number)"}}},
      {"tokens that start no statement", Body("5\ntype\n"),
       {{eiUnexpectedToken, 2, 1, 1, "Unexpected '5' (number)"},
        {eiUnexpectedToken, 3, 1, 4, "Unexpected 'type'"}}},
  });
}

TEST(Statements, Returns) {
  CheckNamedCases({
      {"a return without the value that is needed, and with one that is not",
       "function f takes nothing returns integer\nreturn\nendfunction\n"
       "function g takes nothing returns nothing\nreturn 1\nendfunction\n"
       "function u takes nothing returns foo\nreturn\nendfunction\n",
       {{eiWrongReturn, 2, 1, 6, "Cannot return without a value from function 'f'"},
        {eiWrongReturn, 5, 1, 6, "Cannot return a value from function 'g'"},
        {eiUndeclaredIdentifier, 7, 34, 3, "Undeclared identifier 'foo'"},
        {eiWrongReturn, 8, 1, 6, "Cannot return without a value from function 'u'"}}},
      {"returns in place of return counts as a return",
       "function f takes nothing returns integer\nreturns 0\nendfunction\n",
       {{eiExpectedToken, 2, 1, 7, "Expected 'return', but found 'returns'"}}},
      {"a return of the wrong type before another return is the return bug",
       "function f takes boolean b returns integer\nif b then\nreturn 2.5\nendif\nreturn 1\n"
       "endfunction\n",
       {{eiReturnBug, 3, 8, 3,
         "Returning type 'real constant' as type 'integer' is the return bug, which the game no longer accepts"}}},
      {"the last return keeps its conversion error",
       "function f takes nothing returns integer\nreturn 1\nreturn 2.5\nendfunction\n",
       {{eiConvertType, 3, 8, 3, "Unable to convert type 'real constant' to type 'integer'"}}},
      {"a return without a value after one of the wrong type",
       "function f takes nothing returns integer\nreturn 2.5\nreturn\nendfunction\n",
       {{eiReturnBug, 2, 8, 3,
         "Returning type 'real constant' as type 'integer' is the return bug, which the game no longer accepts"},
        {eiWrongReturn, 3, 1, 6, "Cannot return without a value from function 'f'"}}},
      {"a conversion error dropped on a marked token stays dropped",
       "function f takes nothing returns integer\nreturn (2.5\nreturn 1\nendfunction\n",
       {{eiExpectedToken, 2, 12, 0, "Expected 'closing parenthesis', but found 'newline'"}}},
      {"a return bug that took a stray token's place keeps it",
       "function f takes nothing returns integer\nreturn 2.5 x\nreturn 1\nendfunction\n",
       {{eiReturnBug, 2, 8, 3,
         "Returning type 'real constant' as type 'integer' is the return bug, which the game no longer accepts"}}},
      {"the return bug is a matter of one function",
       "function f takes nothing returns integer\nreturn 2.5\nendfunction\n"
       "function g takes nothing returns integer\nreturn 1\nendfunction\n",
       {{eiConvertType, 2, 8, 3, "Unable to convert type 'real constant' to type 'integer'"}}},
  });
}

// A return whose value ends where a directive opens a child document: its
// conversion error points into the root's text and is in the root's list; it
// took the one diagnostic of the child's first token, a next return makes it
// a return bug where it is, and both lists stay intact.
TEST(Statements, ReturnErrorBeforeADirectiveStaysInTheRoot) {
  const std::string Head = "function f takes nothing returns integer\nreturn 2.5 ~ //! x\n";
  std::vector<Diag> RootDiags = {
      {eiInvalidChars, 2, 12, 1, "Invalid character '~'"},
      {eiConvertType, 2, 8, 3, "Unable to convert type 'real constant' to type 'integer'"},
      {eiChildErrors, 2, 14, 5, "Some command has errors"},
  };
  // The child's "Hello" carries the conversion error's one diagnostic.
  const Diag FirstChildError = {eiUnexpectedToken, 1, 6, 1, "Unexpected 'comma'"};

  auto CheckList = [](const TDocumentInfo* D) {
    size_t Forward = 0, Backward = 0;
    for (const TErrorInfo* E = D->Errors; E; E = E->Next) ++Forward;
    for (const TErrorInfo* E = D->LastError; E; E = E->Prev) ++Backward;
    EXPECT_EQ(Forward, Backward);
    if (D->Errors) {
      EXPECT_EQ(D->Errors->Prev, nullptr);
    }
  };

  for (const std::string& Tail : {std::string("endfunction\n"), std::string("return 1\nendfunction\n")}) {
    SCOPED_TRACE(Tail);
    if (Tail != "endfunction\n")
      RootDiags[1] = {eiReturnBug, 2, 8, 3,
                      "Returning type 'real constant' as type 'integer' is the return bug, which the game no "
                      "longer accepts"};
    WithCheckedScript(Head + Tail, [&](TDocumentInfo* Root, TDocument*) {
      EXPECT_EQ(Diagnostics(Root), RootDiags);
      CheckList(Root);
      ASSERT_NE(Root->Children, nullptr);
      CheckList(Root->Children);
      std::vector<Diag> Child = Diagnostics(Root->Children);
      ASSERT_GE(Child.size(), 1u);
      EXPECT_EQ(Child[0], FirstChildError);
    });
  }
}

TEST(Statements, IfAndLoop) {
  CheckNamedCases({
      {"conditions must be boolean",
       Body("if 1 then\nelseif 2 then\nendif\nloop\nexitwhen p\nendloop\n"),
       {{eiConvertType, 2, 4, 1, "Unable to convert type 'integer constant' to type 'boolean'"},
        {eiConvertType, 3, 8, 1, "Unable to convert type 'integer constant' to type 'boolean'"},
        {eiConvertType, 6, 10, 1, "Unable to convert type 'integer' to type 'boolean'"}}},
      {"branches after an else are reported and still checked",
       Body("if b then\nelse\nelse\nset p = true\nelseif b then\nendif\n"),
       {{eiUnexpectedToken, 4, 1, 4, "Unexpected 'else'"},
        {eiConvertType, 5, 9, 4, "Unable to convert type 'boolean constant' to type 'integer'"},
        {eiUnexpectedToken, 6, 1, 6, "Unexpected 'elseif'"}}},
      {"exitwhen needs an enclosing loop, at any depth",
       Body("exitwhen true\nloop\nif b then\nexitwhen b\nendif\nendloop\n"),
       {{eiExitWhen, 2, 1, 8, "'exitwhen' without a loop"}}},
      {"a missing endloop costs one diagnostic", Body("loop\n"),
       {{eiExpectedToken, 3, 1, 11, "Expected 'endloop', but found 'endfunction'"}}},
      {"a missing endif costs one diagnostic", Body("if b then\nset p = 1\n"),
       {{eiExpectedToken, 4, 1, 11, "Expected 'endif', but found 'endfunction'"}}},
      {"the loop depth starts at 0 in every function",
       "function f takes nothing returns nothing\nloop\n"
       "function g takes nothing returns nothing\nexitwhen true\nendfunction\n",
       {{eiExpectedToken, 3, 1, 8, "Expected 'endloop', but found 'function'"},
        {eiExitWhen, 4, 1, 8, "'exitwhen' without a loop"}}},
      {"end keywords of no open block",
       Body("endif\nloop\nendif\nendloop\nif b then\nendloop\nendif\n"),
       {{eiUnexpectedToken, 2, 1, 5, "Unexpected 'endif'"},
        {eiUnexpectedToken, 4, 1, 5, "Unexpected 'endif'"},
        {eiUnexpectedToken, 7, 1, 7, "Unexpected 'endloop'"}}},
      {"a missing then", Body("if b\nendif\n"),
       {{eiExpectedToken, 2, 5, 0, "Expected 'then', but found 'newline'"}}},
  });
}

// Blocks nested deeper than MaxNestingDepth are skipped whole with one
// diagnostic; the function around them is checked as usual.
TEST(Statements, DeepNesting) {
  const std::string Head = "function f takes nothing returns nothing\n";
  const std::string Tail = "exitwhen true\nendfunction\n";
  const Diag Deep = {eiNestingTooDeep, uint32_t(MaxNestingDepth) + 2, 1, 2, "Nesting too deep"};

  {
    SCOPED_TRACE("100000 ifs");
    const uint32_t N = 100000;
    EXPECT_EQ(CheckScript(Head + Repeat("if true then\n", N) + Repeat("endif\n", N) + Tail),
              (std::vector<Diag>{Deep, {eiExitWhen, 2 * N + 2, 1, 8, "'exitwhen' without a loop"}}));
  }
  {
    SCOPED_TRACE("1000 ifs and loops parse normally");
    EXPECT_EQ(CheckScript(Head + Repeat("if true then\nloop\n", 500) + "exitwhen 1\n" +
                          Repeat("endloop\nendif\n", 500) + "endfunction\n"),
              (std::vector<Diag>{{eiConvertType, 1002, 10, 1,
                                  "Unable to convert type 'integer constant' to type 'boolean'"}}));
  }
  {
    SCOPED_TRACE("a skipped if counts only if and endif");
    const uint32_t N = MaxNestingDepth;
    EXPECT_EQ(CheckScript(Head + Repeat("if true then\n", N) +
                          "if true then\nloop\nelse\nendloop\nelseif x then\nif b then\nendif\n"
                          "endif\n" +
                          Repeat("endif\n", N) + Tail),
              (std::vector<Diag>{Deep, {eiExitWhen, 2 * N + 10, 1, 8, "'exitwhen' without a loop"}}));
  }
  {
    SCOPED_TRACE("a skipped loop counts only loop and endloop");
    const uint32_t N = MaxNestingDepth + 1;
    EXPECT_EQ(CheckScript(Head + Repeat("loop\n", N) + "endif\nexitwhen true\n" +
                          Repeat("endloop\n", N) + "exitwhen true\nendfunction\n"),
              (std::vector<Diag>{{eiNestingTooDeep, N + 1, 1, 4, "Nesting too deep"},
                                 {eiExitWhen, 2 * N + 4, 1, 8,
                                  "'exitwhen' without a loop"}}));
  }
  {
    SCOPED_TRACE("a skipped block stops at the next function, and the depth starts over");
    const uint32_t N = MaxNestingDepth + 1;
    EXPECT_EQ(CheckScript(Head + Repeat("if true then\n", N) +
                          "endfunction\nfunction g takes nothing returns nothing\n" +
                          Repeat("if true then\n", MaxNestingDepth) + "exitwhen true\n" +
                          Repeat("endif\n", MaxNestingDepth) + "endfunction\n"),
              (std::vector<Diag>{
                  Deep,
                  {eiExpectedToken, N + 2, 1, 11, "Expected 'endif', but found 'endfunction'"},
                  {eiExitWhen, N + MaxNestingDepth + 4, 1, 8, "'exitwhen' without a loop"}}));
  }
}

}  // namespace
}  // namespace torvane::test
