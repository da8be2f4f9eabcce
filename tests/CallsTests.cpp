// Variable reads and calls: initialisation, indexes, argument lists and the
// context rules for calls in initialisers and constant code.
#include <string>
#include <vector>

#include "Expressions.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Ten lines of declarations; what follows starts on line 11.
const std::string Prelude =
    "native n takes nothing returns integer\n"
    "constant native cn takes nothing returns integer\n"
    "function u takes nothing returns integer\n"
    "return 1\n"
    "endfunction\n"
    "function g takes integer a, integer b returns integer\n"
    "return a\n"
    "endfunction\n"
    "function none takes nothing returns nothing\n"
    "endfunction\n";

// A function after the prelude; its body starts on line 12.
std::string Body(const std::string& Lines) {
  return Prelude + "function f takes nothing returns nothing\n" + Lines + "\nendfunction\n";
}

// A globals block after the prelude; its first declaration is on line 12.
std::string Globals(const std::string& Lines) {
  return Prelude + "globals\n" + Lines + "\nendglobals\n";
}

const char* const NoParams = "Function calls must have a parameter list";

TEST(Calls, ArgumentLists) {
  CheckCases({
      {Body("call g(u(), n() + cn())"), {}},
      {Body("call g(1)"), {{eiParameterCount, 12, 6, 1, "Function 'g' needs 2 parameters, but found 1"}}},
      {Body("call g()"), {{eiParameterCount, 12, 6, 1, "Function 'g' needs 2 parameters, but found 0"}}},
      {Body("call u(1)"), {{eiParameterCount, 12, 6, 1, "Function 'u' needs 0 parameters, but found 1"}}},
      // Surplus arguments are counted, not checked.
      {Body("call g(1, 2, \"x\")"),
       {{eiParameterCount, 12, 6, 1, "Function 'g' needs 2 parameters, but found 3"}}},
      {Body("call g(1, 2.5 + 1)"), {{eiConvertType, 12, 11, 7, Convert("real constant", "integer")}}},
      {Body("call g(1, none())"), {{eiConvertType, 12, 11, 6, Convert("nothing", "integer")}}},
      {Body("call g(1, 2"),
       {{eiExpectedToken, 12, 12, 0, "Expected 'closing parenthesis', but found 'newline'"}}},
      {Body("call u"), {{eiNoFunctionParams, 12, 6, 1, NoParams}}},
      {Body("local integer x = u"), {{eiNoFunctionParams, 12, 19, 1, NoParams}}},
      {Body("local integer x = none()"), {{eiConvertType, 12, 19, 6, Convert("nothing", "integer")}}},
      // The lookup reports the name at once, the missing list after it.
      {Body("call nosuch"),
       {{eiUndeclaredIdentifier, 12, 6, 6, "Undeclared identifier 'nosuch'"},
        {eiNoFunctionParams, 12, 6, 6, NoParams}}},
      {Prelude + "type unit extends handle\n"
                 "function take takes unit v returns nothing\n"
                 "endfunction\n"
                 "function f takes handle h returns nothing\n"
                 "call take(null)\n"
                 "call take(h)\n"
                 "endfunction\n",
       {{eiConvertType, 16, 11, 1, Convert("handle", "unit")}}},
  });
}

TEST(Calls, ContextRules) {
  CheckCases({
      {Globals("integer x = n()"), {}},
      {Globals("integer x = u()"),
       {{eiFunctionInGlobal, 12, 13, 1, "User function 'u' can't be used in globals"}}},
      {Globals("constant integer x = cn()"), {}},
      {Globals("constant integer x = n()"), {{eiFunctionInConstant, 12, 22, 1, "Function 'n' is not constant"}}},
      // Only the first rule that applies reports.
      {Globals("constant integer x = u()"),
       {{eiFunctionInGlobal, 12, 22, 1, "User function 'u' can't be used in globals"}}},
      {Prelude + "constant function k takes nothing returns integer\n"
                 "call u()\n"
                 "return cn() + n()\n"
                 "endfunction\n",
       {{eiFunctionInConstant, 12, 6, 1, "Function 'u' is not constant"},
        {eiFunctionInConstant, 13, 15, 1, "Function 'n' is not constant"}}},
      // The constant context ends with the constant function.
      {Prelude + "constant function k takes nothing returns nothing\n"
                 "endfunction\n"
                 "function m takes nothing returns nothing\n"
                 "call u()\n"
                 "endfunction\n",
       {}},
      {Prelude + "function r takes nothing returns integer\n"
                 "local integer x = r()\n"
                 "local integer y = u()\n"
                 "set x = r()\n"
                 "return x\n"
                 "endfunction\n",
       {{eiRecursiveLocals, 12, 19, 1, "Recursive function calls are not permitted in local declarations"}}},
  });
}

TEST(Calls, VariableReads) {
  CheckCases({
      {Body("local integer x\nlocal integer y = x"),
       {{eiUninitializedVariable, 13, 19, 1, "'x' is used before it's initialized"}}},
      // The value is read before the target counts as set.
      {Body("local integer x\nset x = x + 1"),
       {{eiUninitializedVariable, 13, 9, 1, "'x' is used before it's initialized"}}},
      {Body("local integer x = x + 1"),
       {{eiUsedInDeclaration, 12, 19, 1, "'x' is used in it's own declaration"}}},
      {Globals("integer gv = gv"), {{eiUsedInDeclaration, 12, 14, 2, "'gv' is used in it's own declaration"}}},
      // Globals are never tracked; the first assignment in the text counts.
      {Globals("integer gv") + "function f takes nothing returns nothing\nlocal integer y = gv\nendfunction\n",
       {}},
      {Body("local integer x\nlocal integer y\nif true then\nset x = 1\nendif\nset y = x"), {}},
  });
}

TEST(Calls, ArrayReads) {
  CheckCases({
      {Body("local integer array a\nlocal integer y = a[1] + a[true]"), {}},
      {Body("local integer array a\nlocal integer y = a"),
       {{eiVariableArray, 13, 19, 1, "Variable 'a' is an array"}}},
      {Body("local integer v = 1\nlocal integer y = v[1]"),
       {{eiVariableNotArray, 13, 19, 1, "Variable 'v' is not an array"}}},
      // An element has the array's type; the range covers the index.
      {Body("local string array a\nlocal integer y = a[1]"),
       {{eiConvertType, 13, 19, 4, Convert("string", "integer")}}},
      {Body("local integer array a\nlocal integer y = a[1"),
       {{eiExpectedToken, 13, 22, 0, "Expected 'closing square bracket', but found 'newline'"}}},
      // One diagnostic made at the name while it is current, one made from
      // the kept copy after it.
      {Body("local integer x\nlocal integer y = x[1]"),
       {{eiUninitializedVariable, 13, 19, 1, "'x' is used before it's initialized"},
        {eiVariableNotArray, 13, 19, 1, "Variable 'x' is not an array"}}},
      {Globals("integer x = u"),
       {{eiFunctionInGlobal, 12, 13, 1, "User function 'u' can't be used in globals"},
        {eiNoFunctionParams, 12, 13, 1, NoParams}}},
      // eiVariableNotArray is reported while the index's first token is
      // current, so that token can carry nothing else.
      {Body("local integer v = 1\nlocal integer y = v[nosuch]"),
       {{eiVariableNotArray, 13, 19, 1, "Variable 'v' is not an array"}}},
  });
}

}  // namespace
}  // namespace torvane::test
