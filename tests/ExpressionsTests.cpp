// Expressions: the precedence ladder, operand types and the ranges that
// their diagnostics cover.
#include <string>
#include <vector>

#include "Expressions.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// One function whose parameters give a value of each kind; its body starts
// on line 2.
std::string Body(const std::string& Lines) {
  return "function t takes integer i, real r, string s, string u, boolean b, handle h "
         "returns nothing\n" +
         Lines + "\nendfunction\n";
}

std::string Arithmetic(const std::string& Type) {
  return "Cannot perform arithmetic operations on type '" + Type + "'";
}
std::string Logic(const std::string& Type) {
  return "Cannot perform logic operations on type '" + Type + "'";
}

// A value of any non-handle type is reported with its type's name.
ScriptCase TypeOf(const std::string& Value, const std::string& Type) {
  return Marked(Body("local handle x = «" + Value + "»"), eiConvertType, Convert(Type, "handle"));
}

TEST(Expressions, TypesOfChainsAndLiterals) {
  CheckCases({
      TypeOf("1 + 2 * 3", "integer constant"),
      TypeOf("2.5 + 1", "real constant"),
      TypeOf("1 + 2.5", "integer constant"),
      TypeOf("i + 2.5", "integer"),
      TypeOf("i + r", "integer"),
      TypeOf("r + 1", "real"),
      TypeOf("\"a\" + s", "string constant"),
      TypeOf("s + u - 1", "integer constant"),
      TypeOf("1 == 2 == true", "boolean"),
      TypeOf("-2.5", "real constant"),
      TypeOf("not b", "boolean"),
      TypeOf("(1)", "integer constant"),
      TypeOf("$ff", "integer constant"),
      TypeOf("017", "integer constant"),
      TypeOf("'abcd'", "integer constant"),
      TypeOf("\"a\"", "string constant"),
      TypeOf("false", "boolean constant"),
      {"function k takes nothing returns nothing\nendfunction\n" + Body("local handle x = function k"),
       {{eiConvertType, 4, 18, 10, Convert("code constant", "handle")}}},
      Marked(Body("local real x = «null»"), eiConvertType, Convert("null", "real")),
      {Body("local handle x = null"), {}},
      {Body("local real x = 1 + 2 * 3"), {}},
  });
}

TEST(Expressions, LogicOperators) {
  CheckCases({
      {Body("local boolean x = b or true and b"), {}},
      Marked(Body("local boolean x = «i» and true"), eiBoolean, Logic("integer")),
      // The chain is reported from the start of the whole expression.
      Marked(Body("local boolean x = «true and i»"), eiBoolean, Logic("integer")),
      // "not" binds to its factor: (not i) == b.
      Marked(Body("local boolean x = «not i» == b"), eiBoolean, Logic("integer")),
  });
}

TEST(Expressions, Comparisons) {
  CheckCases({
      {Body("local boolean x = h == null"), {}},
      {Body("local boolean x = null == null"), {}},
      {Body("local boolean x = 1 == 2.5"), {}},
      {Body("local boolean x = s != null"), {}},
      Marked(Body("local boolean x = 1 == «\"a\"»"),
             eiConvertType, Convert("string constant", "integer constant")),
      Marked(Body("local boolean x = «true» < «false»"),
             {{eiArithmetic, Arithmetic("boolean constant")},
              {eiArithmetic, Arithmetic("boolean constant")}}),
      // Comparisons chain from left to right: the second compares the
      // boolean result of the first.
      {Body("local boolean x = 1 < 2 == b"), {}},
      Marked(Body("local boolean x = 1 == 2 != «3»"),
             eiConvertType, Convert("integer constant", "boolean")),
      Marked(Body("local boolean x = «1 < 2» < «3»"),
             {{eiArithmetic, Arithmetic("boolean")}, {eiConvertType, Convert("integer constant", "boolean")}}),
      // A boolean compared with null runs in the game: a warning, which
      // leaves the token it ends on to the error after it.
      Marked(Body("local boolean x = b != «null»\nlocal boolean y = null == «true»"),
             {{eiConvertType, Convert("null", "boolean"), svWarning},
              {eiConvertType, Convert("boolean constant", "null"), svWarning}}),
      Marked(Body("if b == «null»«»\nendif"),
             {{eiConvertType, Convert("null", "boolean"), svWarning},
              {eiExpectedToken, "Expected 'then', but found 'newline'"}}),
      Marked(Body("if i «=» 1 then\nendif"),
             eiDoubleEquals, "You need two equal signs to do a equality test"),
      // After the report, "=" is checked like "==".
      Marked(Body("if i «=» «\"a\"» then\nendif"),
             {{eiDoubleEquals, "You need two equal signs to do a equality test"},
              {eiConvertType, Convert("string constant", "integer")}}),
  });
}

TEST(Expressions, Arithmetic) {
  CheckCases({
      {Body("local string x = \"a\" + s + u"), {}},
      Marked(Body("local string x = s + «1»"),
             eiConvertType, Convert("integer constant", "string")),
      Marked(Body("local integer x = «s» - 1"), eiArithmetic, Arithmetic("string")),
      // After the report the chain restarts: "u" is not reported.
      Marked(Body("local string x = «s» * u"), eiArithmetic, Arithmetic("string")),
      // Joined string variables are dropped before "-"; string literals are not.
      {Body("local integer x = s + u - 1"), {}},
      Marked(Body("local string x = \"a\" + \"b\" - «1»"),
             eiConvertType, Convert("integer constant", "string constant")),
      Marked(Body("local integer x = 1 + «b»"), eiArithmetic, Arithmetic("boolean")),
      Marked(Body("local integer x = i * «h»"), eiArithmetic, Arithmetic("handle")),
      Marked(Body("local integer x = 1 + (2 + «\"a\"»)"),
             eiConvertType, Convert("string constant", "integer constant")),
  });
}

TEST(Expressions, UnaryOperators) {
  CheckCases({
      {Body("local integer x = - - 1"), {}},
      {Body("local boolean x = not not b"), {}},
      Marked(Body("local boolean x = «not 5»"), eiBoolean, Logic("integer constant")),
      Marked(Body("local boolean x = «not (1 + 2)»"), eiBoolean, Logic("integer constant")),
      Marked(Body("local integer x = «-true»"), eiArithmetic, Arithmetic("boolean constant")),
      Marked(Body("local integer x = 1 - «-s»"), eiArithmetic, Arithmetic("string")),
  });
}

TEST(Expressions, MissingAndWrongFactors) {
  CheckCases({
      Marked(Body("local integer x = (1 + 2«»"),
             eiExpectedToken, "Expected 'closing parenthesis', but found 'newline'"),
      // The ")" is left for the statement, whose complaints on it are dropped.
      Marked(Body("local integer x = «)»"),
             eiExpectedToken, "Expected 'expression', but found 'closing parenthesis'"),
      Marked(Body("local integer x = 1 +«»"),
             eiExpectedToken, "Expected 'expression', but found 'newline'"),
      // Unknown names and type names take their argument list with them.
      Marked(Body("local integer x = «foo»(1, 2) + 1"),
             eiUndeclaredIdentifier, "Undeclared identifier 'foo'"),
      Marked(Body("local integer x = «integer»(3) + 1"),
             eiUnexpectedIdentifier, "Unexpected identifier 'integer' (type)"),
  });
}

TEST(Expressions, FunctionReferences) {
  CheckCases({
      Marked(Body("local code x = «function t»"),
             eiCodeParams, "Function 't' passed as code can't have parameters"),
      Marked(Body("local code x = function «5»"),
             eiExpectedToken, "Expected 'identifier', but found '5' (number)"),
      Marked(Body("local code x = function «nosuch»"),
             eiUndeclaredIdentifier, "Undeclared identifier 'nosuch'"),
      Marked(Body("local code x = function «i»"),
             eiExpectedIdentifier, "Expected 'function', but found 'i' (variable)"),
  });
}

TEST(Expressions, GlobalInitialiserIsCheckedAsAWhole) {
  CheckCases({
      {"globals\ninteger g = 2.5 + 1\nendglobals\n",
       {{eiConvertType, 2, 13, 7, Convert("real constant", "integer")}}},
      {"globals\ninteger g = 1 + 2.5\nendglobals\n", {}},
      {"globals\nboolean g = 1 < 2\nendglobals\n", {}},
  });
}

// A directive in the middle of an expression switches to the child's text,
// whose first word is "Hello". The range stays in the text where the
// expression began, "true and", and so does the diagnostic: it is in the
// root's list.
TEST(Expressions, RangeStopsAtADirectiveThatOpensInsideIt) {
  const std::string Script =
      "globals\ninteger Hello\nboolean b\nendglobals\n"
      "function f takes nothing returns nothing\nset b = true and ~ //! x\nendfunction\n";
  // A long tail moves the root text into its own mapping, far from the child's.
  for (const std::string& Tail : {std::string(), "// " + std::string(1 << 20, 'x') + "\n"}) {
    SCOPED_TRACE(Tail.size());
    WithCheckedScript(Script + Tail, [](TDocumentInfo* Root, TDocument*) {
      ASSERT_NE(Root->Children, nullptr);
      const TErrorInfo* Boolean = nullptr;
      for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
        if (E->ErrorType == eiBoolean) Boolean = E;
      ASSERT_NE(Boolean, nullptr);
      ASSERT_EQ(Boolean->Length, 8u);
      EXPECT_EQ(std::string(Boolean->Start, Boolean->Length), "true and");
      EXPECT_EQ(ToDiag(Boolean),
                (Diag{eiBoolean, 6, 9, 8, "Cannot perform logic operations on type 'integer'"}));
      for (const TErrorInfo* E = Root->Children->Errors; E; E = E->Next)
        EXPECT_NE(E->ErrorType, eiBoolean);
    });
  }
}

}  // namespace
}  // namespace torvane::test
