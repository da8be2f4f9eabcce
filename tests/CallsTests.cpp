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
      Marked(Body("call «g»(1)"), eiParameterCount, "Function 'g' needs 2 parameters, but found 1"),
      Marked(Body("call «g»()"), eiParameterCount, "Function 'g' needs 2 parameters, but found 0"),
      Marked(Body("call «u»(1)"), eiParameterCount, "Function 'u' needs 0 parameters, but found 1"),
      // Surplus arguments are counted, not checked.
      Marked(Body("call «g»(1, 2, \"x\")"),
             eiParameterCount, "Function 'g' needs 2 parameters, but found 3"),
      Marked(Body("call g(1, «2.5 + 1»)"), eiConvertType, Convert("real constant", "integer")),
      Marked(Body("call g(1, «none()»)"), eiConvertType, Convert("nothing", "integer")),
      Marked(Body("call g(1, 2«»"),
             eiExpectedToken, "Expected 'closing parenthesis', but found 'newline'"),
      Marked(Body("call «u»"), eiNoFunctionParams, NoParams),
      Marked(Body("local integer x = «u»"), eiNoFunctionParams, NoParams),
      Marked(Body("local integer x = «none()»"), eiConvertType, Convert("nothing", "integer")),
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
      // A parameter of unknown type takes anything; the ones after it are
      // still checked in their places.
      {Prelude + "function h takes nosuch a, integer b returns nothing\n"
                 "endfunction\n"
                 "function f takes nothing returns nothing\n"
                 "call h(true, true)\n"
                 "endfunction\n",
       {{eiUndeclaredIdentifier, 11, 18, 6, "Undeclared identifier 'nosuch'"},
        {eiConvertType, 14, 14, 4, Convert("boolean constant", "integer")}}},
  });
}

TEST(Calls, ContextRules) {
  CheckCases({
      {Globals("integer x = n()"), {}},
      Marked(Globals("integer x = «u»()"),
             eiFunctionInGlobal, "User function 'u' can't be used in globals"),
      {Globals("constant integer x = cn()"), {}},
      // The game runs a constant global that a native sets: only a warning.
      Marked(Globals("constant integer x = «n»()"),
             {{eiFunctionInConstant, "Function 'n' is not constant", svWarning}}),
      // Only the first rule that applies reports.
      Marked(Globals("constant integer x = «u»()"),
             eiFunctionInGlobal, "User function 'u' can't be used in globals"),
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
      Marked(Body("local integer x\nlocal integer y = «x»"),
             eiUninitializedVariable, "'x' is used before it's initialized"),
      // The value is read before the target counts as set.
      Marked(Body("local integer x\nset x = «x» + 1"),
             eiUninitializedVariable, "'x' is used before it's initialized"),
      Marked(Body("local integer x = «x» + 1"),
             eiUsedInDeclaration, "'x' is used in it's own declaration"),
      Marked(Globals("integer gv = «gv»"),
             eiUsedInDeclaration, "'gv' is used in it's own declaration"),
      // Globals are never tracked; the first assignment in the text counts.
      {Globals("integer gv") + "function f takes nothing returns nothing\nlocal integer y = gv\nendfunction\n",
       {}},
      {Body("local integer x\nlocal integer y\nif true then\nset x = 1\nendif\nset y = x"), {}},
  });
}

TEST(Calls, ArrayReads) {
  CheckCases({
      {Body("local integer array a\nlocal integer y = a[1] + a['A'] + a[$F]"), {}},
      Marked(Body("local integer array a\nlocal integer y = a[1] + a[«true»]"),
             eiArrayIndex, "Array index must be an integer, but found type 'boolean constant'"),
      Marked(Body("local integer array a\nlocal integer y = «a»"),
             eiVariableArray, "Variable 'a' is an array"),
      Marked(Body("local integer v = 1\nlocal integer y = «v»[1]"),
             eiVariableNotArray, "Variable 'v' is not an array"),
      // An element has the array's type; the range covers the index.
      Marked(Body("local string array a\nlocal integer y = «a[1]»"),
             eiConvertType, Convert("string", "integer")),
      Marked(Body("local integer array a\nlocal integer y = a[1«»"),
             eiExpectedToken, "Expected 'closing square bracket', but found 'newline'"),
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
      Marked(Body("local integer v = 1\nlocal integer y = «v»[nosuch]"),
             eiVariableNotArray, "Variable 'v' is not an array"),
  });
}

}  // namespace
}  // namespace torvane::test
