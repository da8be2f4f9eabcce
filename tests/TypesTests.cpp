// Built-in types and the conversion rules between types.
#include <set>
#include <utility>

#include "Documents.h"
#include "TestUtil.h"
#include "TypesUtils.h"

namespace torvane::test {
namespace {

// Pins the type rules from two sides: first by direct calls on TType objects, then by the
// diagnostics whole scripts give. Builtins gathers the thirteen built-in type pointers in one
// fixed order, which the name test relies on by index and the pair test uses for both sides of its
// table. CanConvertType is tried on types chained through Extends down to those built-ins, and
// CompitableArithmetic on a range of a parsed text that its report points at. Body supplies the
// declarations that several script cases share.
std::vector<TType*> Builtins() {
  return {HandleType,          StringType,       IntegerType,         RealType,
          BooleanType,         CodeType,         NullType,            StringConstantType,
          IntegerConstantType, RealConstantType, BooleanConstantType, CodeConstantType,
          NothingType};
}

TEST(Types, BuiltinsAreCreatedInOrderInTheBuiltinScope) {
  const char* Names[] = {"handle",           "string",        "integer",
                         "real",             "boolean",       "code",
                         "null",             "string constant", "integer constant",
                         "real constant",    "boolean constant", "code constant",
                         "nothing"};
  std::vector<TType*> Types = Builtins();
  for (size_t I = 0; I < Types.size(); ++I) {
    // An ASSERT, because the checks below dereference the pointer.
    ASSERT_NE(Types[I], nullptr);
    EXPECT_STREQ(Types[I]->Name, Names[I]);
    EXPECT_EQ(Types[I]->IdentifierType, itType);
    EXPECT_EQ(Types[I]->Extends, nullptr);
    // Names with a space, such as "string constant", are found here too, though a script cannot
    // write one as a single identifier.
    EXPECT_EQ(FindName(BuiltinScope, Names[I]), Types[I]) << Names[I];
  }
}

// Runs all 13 * 13 = 169 ordered pairs, so the 154 absent ones are checked as well. A type paired
// with itself is among those: equality is no base pair.
TEST(Types, CompitableBaseTypesHoldsForExactlyFifteenPairs) {
  const std::set<std::pair<TType*, TType*>> Pairs = {
      {NullType, HandleType},
      {NullType, StringType},
      {NullType, StringConstantType},
      {NullType, IntegerType},
      {NullType, IntegerConstantType},
      {NullType, CodeType},
      {CodeConstantType, CodeType},
      {BooleanConstantType, BooleanType},
      {StringConstantType, StringType},
      {IntegerConstantType, IntegerType},
      {IntegerConstantType, RealConstantType},
      {IntegerConstantType, RealType},
      {RealConstantType, RealType},
      {IntegerType, RealConstantType},
      {IntegerType, RealType},
  };
  // The set is keyed by pointer, so a repeated row or two built-ins sharing one object would
  // shrink it and fail here.
  ASSERT_EQ(Pairs.size(), 15u);
  for (TType* From : Builtins())
    for (TType* To : Builtins())
      EXPECT_EQ(CompitableBaseTypes(From, To), Pairs.count({From, To}) == 1)
          << From->Name << " -> " << To->Name;
  // A missing type is refused at this level, while CanConvertType accepts nullptr on either side.
  EXPECT_FALSE(CompitableBaseTypes(nullptr, IntegerType));
  EXPECT_FALSE(CompitableBaseTypes(IntegerType, nullptr));
}

TEST(Types, CanConvertTypeFollowsExtendsUpwardsOnly) {
  // The chains are Unit to Widget to handle, Item to handle, and MyInt to integer; Self loops and
  // never reaches a built-in.
  TType Widget, Unit, Item, Self, MyInt;
  Widget.Extends = HandleType;
  Unit.Extends = &Widget;
  Item.Extends = HandleType;
  Self.Extends = &Self;
  MyInt.Extends = IntegerType;

  EXPECT_TRUE(CanConvertType(&Unit, &Widget));
  EXPECT_TRUE(CanConvertType(&Unit, HandleType));
  EXPECT_FALSE(CanConvertType(&Widget, &Unit));
  EXPECT_FALSE(CanConvertType(&Unit, &Item));
  EXPECT_FALSE(CanConvertType(&Item, &Unit));
  // Unit's chain ends in handle, and null to handle is a base pair; real and boolean have no such
  // pair with null.
  EXPECT_TRUE(CanConvertType(NullType, &Unit));
  EXPECT_FALSE(CanConvertType(NullType, RealType));
  EXPECT_FALSE(CanConvertType(NullType, BooleanType));
  // CompitableArithmetic returns nullptr after a report, so accepting it here keeps one mistake
  // from giving a second diagnostic: "local real r = -x" below yields only eiArithmetic.
  EXPECT_TRUE(CanConvertType(nullptr, &Unit));
  EXPECT_TRUE(CanConvertType(&Unit, nullptr));
  EXPECT_TRUE(CanConvertType(IntegerConstantType, &MyInt));
  // MyInt counts as its base integer, and integer to real is a pair; the reverse is not.
  EXPECT_TRUE(CanConvertType(&MyInt, RealType));
  EXPECT_FALSE(CanConvertType(RealType, &MyInt));
  // A type that extends itself converts to itself and to nothing else.
  EXPECT_TRUE(CanConvertType(&Self, &Self));
  // The walk must notice the loop, as waiting for a null Extends would never end.
  EXPECT_FALSE(CanConvertType(&Self, HandleType));
  EXPECT_FALSE(CanConvertType(NullType, &Self));
}

TEST(Types, CompitableArithmeticTakesNumbersAndReportsTheRest) {
  Init();
  TDocumentInfo* Root = Parse("not x");
  TRangeInfo Range;
  Range.Create();
  Next(Range);
  TType MyInt;
  MyInt.Extends = IntegerType;
  EXPECT_EQ(CompitableArithmetic(nullptr, Range), nullptr);
  // The declared type itself comes back, not the integer it extends.
  EXPECT_EQ(CompitableArithmetic(&MyInt, Range), &MyInt);
  EXPECT_EQ(CompitableArithmetic(RealConstantType, Range), RealConstantType);
  EXPECT_EQ(CompitableArithmetic(BooleanType, Range), nullptr);
  EXPECT_EQ(CompitableArithmetic(StringType, Range), nullptr);  // dropped: one per token
  EXPECT_EQ(Diagnostics(Root),
            (std::vector<Diag>{
                {eiArithmetic, 1, 1, 3, "Cannot perform arithmetic operations on type 'boolean'"},
            }));
  // Freed last, since Diagnostics reads the error list from Root.
  Root->Free();
}

std::string Body(const std::string& Statements) {
  return "type widget extends handle\ntype unit extends widget\ntype item extends handle\n"
         "function f takes unit u, widget w, item it returns nothing\n" +
         Statements + "endfunction\n";
}

TEST(Types, ConversionsInScripts) {
  CheckNamedCases({
      {"integer widens to real", Body("local real r = 1\nlocal real s = r + 2\n"), {}},
      {"real does not narrow to integer", Body("local integer i = 2.5\n"),
       {{eiConvertType, 5, 19, 3, "Unable to convert type 'real constant' to type 'integer'"}}},
      {"integer is not boolean", Body("local boolean b = 1\n"),
       {{eiConvertType, 5, 19, 1, "Unable to convert type 'integer constant' to type 'boolean'"}}},
      {"a type converts to what it extends",
       Body("local widget a = u\nlocal handle h = u\nlocal unit e = null\n"
            "local string s = null\nlocal code c = null\n"),
       {}},
      {"never downwards or sideways",
       Body("local unit a = w\nlocal unit b = it\nlocal item c = u\n"),
       {{eiConvertType, 5, 16, 1, "Unable to convert type 'widget' to type 'unit'"},
        {eiConvertType, 6, 16, 2, "Unable to convert type 'item' to type 'unit'"},
        {eiConvertType, 7, 16, 1, "Unable to convert type 'unit' to type 'item'"}}},
      {"null is neither real nor boolean",
       Body("local real r = null\nlocal boolean b = null\n"),
       {{eiConvertType, 5, 16, 4, "Unable to convert type 'null' to type 'real'"},
        {eiConvertType, 6, 19, 4, "Unable to convert type 'null' to type 'boolean'"}}},
      {"constant types do not convert back",
       Body("local string s = \"a\"\nlocal integer i = 1\nset s = s + \"b\"\nset i = i * 2\n"),
       {}},
      {"a declared integer type takes arithmetic",
       "type myint extends integer\n"
       "function f takes myint m returns nothing\nlocal integer i = -m\n"
       "local myint n = 1\nlocal boolean b = -true\nendfunction\n",
       {{eiArithmetic, 5, 19, 5,
         "Cannot perform arithmetic operations on type 'boolean constant'"}}},
      {"a type that extends itself ends every walk",
       "type t extends t\n"
       "function f takes t x returns nothing\nlocal integer i = x\n"
       "local handle h = x\nlocal t y = x\nlocal real r = -x\nendfunction\n",
       {{eiConvertType, 3, 19, 1, "Unable to convert type 't' to type 'integer'"},
        {eiConvertType, 4, 18, 1, "Unable to convert type 't' to type 'handle'"},
        {eiArithmetic, 6, 16, 2, "Cannot perform arithmetic operations on type 't'"}}},
      {"keywords and spaced names are no type names",
       "globals\nnull n\nnothing m\nendglobals\n",
       {{eiUnexpectedToken, 2, 1, 4, "Unexpected 'null'"},
        {eiUndeclaredIdentifier, 2, 6, 1, "Undeclared identifier 'n'"},
        {eiExpectedToken, 2, 7, 0, "Expected 'identifier', but found 'newline'"},
        {eiUnexpectedToken, 3, 1, 7, "Unexpected 'nothing'"},
        {eiUndeclaredIdentifier, 3, 9, 1, "Undeclared identifier 'm'"},
        {eiExpectedToken, 3, 10, 0, "Expected 'identifier', but found 'newline'"}}},
  });
}

}  // namespace
}  // namespace torvane::test
