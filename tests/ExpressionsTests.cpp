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

std::string Convert(const std::string& From, const std::string& To) {
  return "Unable to convert type '" + From + "' to type '" + To + "'";
}
std::string Arithmetic(const std::string& Type) {
  return "Cannot perform arithmetic operations on type '" + Type + "'";
}
std::string Logic(const std::string& Type) {
  return "Cannot perform logic operations on type '" + Type + "'";
}

// "local handle x = " is 17 characters: the value starts in column 18, and
// a value of any non-handle type is reported with its type's name.
ScriptCase TypeOf(const std::string& Value, const std::string& Type) {
  return {Body("local handle x = " + Value),
          {{eiConvertType, 2, 18, uint32_t(Value.size()), Convert(Type, "handle")}}};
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
      TypeOf("1 < 2 < 3", "boolean"),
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
      {Body("local real x = null"), {{eiConvertType, 2, 16, 4, Convert("null", "real")}}},
      {Body("local handle x = null"), {}},
      {Body("local real x = 1 + 2 * 3"), {}},
  });
}

TEST(Expressions, LogicOperators) {
  CheckCases({
      {Body("local boolean x = b or true and b"), {}},
      {Body("local boolean x = i and true"), {{eiBoolean, 2, 19, 1, Logic("integer")}}},
      // The chain is reported from the start of the whole expression.
      {Body("local boolean x = true and i"), {{eiBoolean, 2, 19, 10, Logic("integer")}}},
      // "not" binds to its factor: (not i) == b.
      {Body("local boolean x = not i == b"), {{eiBoolean, 2, 19, 5, Logic("integer")}}},
  });
}

TEST(Expressions, Comparisons) {
  CheckCases({
      {Body("local boolean x = h == null"), {}},
      {Body("local boolean x = null == null"), {}},
      {Body("local boolean x = 1 == 2.5"), {}},
      {Body("local boolean x = s != null"), {}},
      {Body("local boolean x = 1 == \"a\""),
       {{eiConvertType, 2, 24, 3, Convert("string constant", "integer constant")}}},
      {Body("local boolean x = true < false"),
       {{eiArithmetic, 2, 19, 4, Arithmetic("boolean constant")},
        {eiArithmetic, 2, 26, 5, Arithmetic("boolean constant")}}},
      // Every operand is compared with the first, not with the boolean result.
      {Body("local boolean x = 1 < 2 == b"),
       {{eiConvertType, 2, 28, 1, Convert("boolean", "integer constant")}}},
      {Body("if i = 1 then\nendif"),
       {{eiDoubleEquals, 2, 6, 1, "You need two equal signs to do a equality test"}}},
      // After the report, "=" is checked like "==".
      {Body("if i = \"a\" then\nendif"),
       {{eiDoubleEquals, 2, 6, 1, "You need two equal signs to do a equality test"},
        {eiConvertType, 2, 8, 3, Convert("string constant", "integer")}}},
  });
}

TEST(Expressions, Arithmetic) {
  CheckCases({
      {Body("local string x = \"a\" + s + u"), {}},
      {Body("local string x = s + 1"), {{eiConvertType, 2, 22, 1, Convert("integer constant", "string")}}},
      {Body("local integer x = s - 1"), {{eiArithmetic, 2, 19, 1, Arithmetic("string")}}},
      // After the report the chain restarts: "u" is not reported.
      {Body("local string x = s * u"), {{eiArithmetic, 2, 18, 1, Arithmetic("string")}}},
      // Joined string variables are dropped before "-"; string literals are not.
      {Body("local integer x = s + u - 1"), {}},
      {Body("local string x = \"a\" + \"b\" - 1"),
       {{eiConvertType, 2, 30, 1, Convert("integer constant", "string constant")}}},
      {Body("local integer x = 1 + b"), {{eiArithmetic, 2, 23, 1, Arithmetic("boolean")}}},
      {Body("local integer x = i * h"), {{eiArithmetic, 2, 23, 1, Arithmetic("handle")}}},
      {Body("local integer x = 1 + (2 + \"a\")"),
       {{eiConvertType, 2, 28, 3, Convert("string constant", "integer constant")}}},
  });
}

TEST(Expressions, UnaryOperators) {
  CheckCases({
      {Body("local integer x = - - 1"), {}},
      {Body("local boolean x = not not b"), {}},
      {Body("local boolean x = not 5"), {{eiBoolean, 2, 19, 5, Logic("integer constant")}}},
      {Body("local boolean x = not (1 + 2)"), {{eiBoolean, 2, 19, 11, Logic("integer constant")}}},
      {Body("local integer x = -true"), {{eiArithmetic, 2, 19, 5, Arithmetic("boolean constant")}}},
      {Body("local integer x = 1 - -s"), {{eiArithmetic, 2, 23, 2, Arithmetic("string")}}},
  });
}

TEST(Expressions, MissingAndWrongFactors) {
  CheckCases({
      {Body("local integer x = (1 + 2"),
       {{eiExpectedToken, 2, 25, 0, "Expected 'closing parenthesis', but found 'newline'"}}},
      // The ")" is left for the statement, whose complaints on it are dropped.
      {Body("local integer x = )"),
       {{eiExpectedToken, 2, 19, 1, "Expected 'expression', but found 'closing parenthesis'"}}},
      {Body("local integer x = 1 +"),
       {{eiExpectedToken, 2, 22, 0, "Expected 'expression', but found 'newline'"}}},
      // Unknown names and type names take their argument list with them.
      {Body("local integer x = foo(1, 2) + 1"),
       {{eiUndeclaredIdentifier, 2, 19, 3, "Undeclared identifier 'foo'"}}},
      {Body("local integer x = integer(3) + 1"),
       {{eiUnexpectedIdentifier, 2, 19, 7, "Unexpected identifier 'integer' (type)"}}},
  });
}

TEST(Expressions, FunctionReferences) {
  CheckCases({
      {Body("local code x = function t"),
       {{eiCodeParams, 2, 16, 10, "Function 't' passed as code can't have parameters"}}},
      {Body("local code x = function 5"),
       {{eiExpectedToken, 2, 25, 1, "Expected 'identifier', but found '5' (number)"}}},
      {Body("local code x = function nosuch"),
       {{eiUndeclaredIdentifier, 2, 25, 6, "Undeclared identifier 'nosuch'"}}},
      {Body("local code x = function i"),
       {{eiExpectedIdentifier, 2, 25, 1, "Expected 'function', but found 'i' (variable)"}}},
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
