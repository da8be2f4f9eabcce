// What the game refuses that the rest of the checks let through, and the
// code it runs that they used to refuse: for each rule, code the game runs
// gets no error, and code it refuses gets its error in the right place.
#include <string>
#include <vector>

#include "Lexer.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Four lines of declarations; what follows starts on line 5.
const std::string Prelude =
    "type region extends handle\n"
    "native CreateRegion takes nothing returns region\n"
    "native GetRandomInt takes integer low, integer high returns integer\n"
    "native Noop takes nothing returns nothing\n";

// A function that returns Returns, after the prelude; its body starts on
// line 6. Its "endfunction" is marked with MarkEnd.
std::string Function(const std::string& Returns, const std::string& Lines, bool MarkEnd = false) {
  return Prelude + "function f takes integer i, real r, boolean b returns " + Returns + "\n" + Lines +
         (MarkEnd ? "\n«endfunction»\n" : "\nendfunction\n");
}

std::string Body(const std::string& Lines) { return Function("nothing", Lines); }

// A globals block after the prelude; its first declaration is on line 6.
std::string Globals(const std::string& Lines) { return Prelude + "globals\n" + Lines + "\nendglobals\n"; }

const char* const MissingReturn = "Function 'f' can reach its end without returning a value";

TEST(GameRules, EveryPathOfAFunctionThatReturnsAValueEndsWithAReturn) {
  CheckCases({
      {Function("integer", "if b then\nreturn 1\nelse\nreturn 2\nendif"), {}},
      {Function("integer", "if b then\nreturn 1\nelseif i > 0 then\nreturn 2\nelse\nreturn 3\nendif"), {}},
      {Function("integer", "if b then\nreturn 1\nendif\nreturn 2"), {}},
      {Function("integer", "if b then\nif i > 0 then\nreturn 1\nelse\nreturn 2\nendif\nelse\nreturn 3\nendif"), {}},
      // A loop that no exitwhen leaves ends only by a return.
      {Function("integer", "loop\nif b then\nreturn 1\nendif\nendloop"), {}},
      {Function("integer", "loop\nloop\nexitwhen b\nendloop\nreturn 1\nendloop"), {}},
      // Blank lines and stray tokens after the last return change nothing.
      {Function("integer", "return 1\n\n"), {}},
      {Function("nothing", "if b then\nreturn\nendif"), {}},
      Marked(Function("integer", "if b then\nreturn 1\nelseif i > 0 then\nreturn 2\nendif", true),
             eiMissingReturn, MissingReturn),
      Marked(Function("integer", "if b then\nreturn 1\nelse\ncall Noop()\nendif", true),
             eiMissingReturn, MissingReturn),
      Marked(Function("integer", "if b then\nelse\nreturn 1\nendif", true), eiMissingReturn, MissingReturn),
      Marked(Function("integer", "loop\nexitwhen b\nreturn 1\nendloop", true),
             eiMissingReturn, MissingReturn),
      Marked(Function("integer", "return 1\ncall Noop()", true), eiMissingReturn, MissingReturn),
      // No return at all is reported as before.
      Marked(Function("integer", "call Noop()", true),
             eiExpectedToken, "Expected 'return', but found 'endfunction'"),
  });
}

TEST(GameRules, NullIsNoIntegerOrCodeToReturn) {
  CheckCases({
      {Function("handle", "return null"), {}},
      {Function("string", "return null"), {}},
      {Function("integer", "local integer x = null\nreturn x"), {}},
      Marked(Function("integer", "return «null»"),
             eiReturnNull, "Cannot return null from function 'f', which returns 'integer'"),
      Marked(Function("code", "return «(null)»"),
             eiReturnNull, "Cannot return null from function 'f', which returns 'code'"),
      Marked(Function("boolean", "return «null»"), eiConvertType, Convert("null", "boolean")),
  });
}

TEST(GameRules, NativesAreNoCode) {
  CheckCases({
      {Prelude + "function g takes nothing returns nothing\nendfunction\n"
                 "function f takes nothing returns nothing\nlocal code c = function g\nendfunction\n",
       {}},
      Marked(Body("local code c = «function Noop»"), eiNativeAsCode, "Native 'Noop' can't be passed as code"),
      // With parameters, as before, whatever the function is.
      Marked(Body("local code c = «function GetRandomInt»"),
             eiCodeParams, "Function 'GetRandomInt' passed as code can't have parameters"),
  });
}

TEST(GameRules, ArraysAreReadAtIntegers) {
  const auto Index = [](const std::string& Type) {
    return "Array index must be an integer, but found type '" + Type + "'";
  };
  CheckCases({
      {Body("local integer array a\nset a[0] = 1\nset a[0] = a[i] + a['A'] + a[0x1F] + a[a[1]]"), {}},
      Marked(Body("local integer array a\nset a[0] = a[«r»]"), eiArrayIndex, Index("real")),
      Marked(Body("local integer array a\nset a[0] = a[«1.»] + a[«\"x\"»]"),
             {{eiArrayIndex, Index("real constant")}, {eiArrayIndex, Index("string constant")}}),
      // An assignment's index was checked before, as any conversion.
      Marked(Body("local integer array a\nset a[«r»] = 1"), eiConvertType, Convert("real", "integer")),
  });
}

TEST(GameRules, TheGlobalsBlockReadsOnlyGlobalsThatHaveAValue) {
  CheckCases({
      {Globals("integer a = 1\ninteger b = a + 1\ninteger array c\ninteger d = c[0]"), {}},
      {Globals("integer a\nendglobals\nfunction f takes nothing returns integer\nreturn a\nendfunction\nglobals"),
       {}},
      Marked(Globals("integer a\ninteger b = «a» + 1"),
             eiGlobalNotSet, "Global variable 'a' is read in globals before it is set"),
  });
}

TEST(GameRules, SomeNativesFailInTheGlobalsBlock) {
  CheckCases({
      {Globals("integer a = GetRandomInt(1, 2)"), {}},
      {Body("local region g = CreateRegion()"), {}},
      Marked(Globals("region r = «CreateRegion»()"),
             eiNativeInGlobals,
             "Native 'CreateRegion' can't be called in globals: it crashes the game or returns nothing there"),
  });
}

TEST(GameRules, NativesComeBeforeTheFirstFunction) {
  const char* const After = "Native declarations must come before the first function";
  CheckCases({
      {Prelude + "function f takes nothing returns nothing\nendfunction\n", {}},
      Marked(Prelude + "function f takes nothing returns nothing\nendfunction\n«native» g takes nothing returns nothing",
             eiNativeAfterFunction, After),
      Marked(Prelude + "function f takes nothing returns nothing\nendfunction\n"
                       "constant «native» g takes nothing returns nothing",
             eiNativeAfterFunction, After),
  });
  // Each text has its natives first: a map's come after the functions of the
  // standard files.
  TIndex Index;
  EXPECT_EQ(CheckIndexed(Index, {"function f takes nothing returns nothing\nendfunction\n",
                                 "native g takes nothing returns nothing\n"}),
            (std::vector<std::vector<Diag>>{{}, {}}));
}

TEST(GameRules, CallsTakeAtMost31Arguments) {
  const auto Call = [](int Count, const char* Open, const char* Close) {
    std::string Parameters, Arguments;
    for (int I = 0; I < Count; ++I) {
      Parameters += (I ? ", integer p" : "integer p") + std::to_string(I);
      Arguments += I ? ", 0" : "0";
    }
    return Prelude + "function g takes " + Parameters + " returns nothing\nendfunction\n" +
           "function f takes nothing returns nothing\ncall " + Open + "g" + Close + "(" + Arguments + ")\nendfunction\n";
  };
  CheckCases({
      {Call(31, "", ""), {}},
      Marked(Call(32, "«", "»"), eiTooManyArguments, "Calls can pass at most 31 arguments, but found 32"),
      // A call with the wrong count is reported as that.
      Marked(Body("call «Noop»(1, 2)"), eiParameterCount, "Function 'Noop' needs 0 parameters, but found 2"),
  });
}

TEST(GameRules, ALoneDotIsNoReal) {
  CheckCases({
      {Body("local real x = .5 + 1. + 0.5"), {}},
      Marked(Body("local real x = «.»"), eiLoneDot, "A lone '.' is not a real number"),
      Marked(Body("local real x = 1 + «.» * 2"), eiLoneDot, "A lone '.' is not a real number"),
  });
}

TEST(GameRules, TheRemainderTakesIntegersAndBindsAsAProduct) {
  CheckCases({
      {Body("local integer x = i % 3 + 7 % 2 * i\nlocal real y = 1.5 + i % 2"), {}},
      {Body("local integer x = -i % (i + 1)"), {}},
      Marked(Body("local handle x = «7 % 2»"), eiConvertType, Convert("integer constant", "handle")),
      Marked(Body("local handle x = «i % 2»"), eiConvertType, Convert("integer", "handle")),
      Marked(Body("local integer x = «r» % 2"), eiConvertType, Convert("real", "integer")),
      Marked(Body("local integer x = 2 % «2.5»"), eiConvertType, Convert("real constant", "integer")),
      // The left operand is the whole product before it.
      Marked(Body("local real x = 1 + «2.0 * i» % 2"), eiConvertType, Convert("real constant", "integer")),
  });
}

// A UTF-8 byte-order mark at the start of a text is white space, and the
// positions after it are counted from the text's first byte.
TEST(GameRules, AByteOrderMarkStartsATextAsWhiteSpace) {
  const std::string Mark = "\xEF\xBB\xBF";
  CheckCases({
      {Mark + "function f takes nothing returns nothing\nendfunction\n", {}},
      {Mark + "globals\nendglobals\n", {}},
      {Mark + "x", {{eiUnexpectedToken, 1, 4, 1, "Unexpected 'x' (identifier)"}}},
      // Elsewhere it is three invalid characters.
      {"\n" + Mark, {{eiInvalidChars, 2, 1, 3, "Invalid characters '" + Mark + "'"}}},
  });
  const std::string Line = Mark + "x\n";
  TLineLexer First(Line.data(), Line.data() + Line.size(), lsCode, true);
  TLexPiece Piece;
  ASSERT_TRUE(First.Next(Piece));
  EXPECT_EQ(Piece.Kind, lkBlank);
  EXPECT_EQ(Piece.Stop, Line.data() + 3);
  TLineLexer Other(Line.data(), Line.data() + Line.size(), lsCode);
  ASSERT_TRUE(Other.Next(Piece));
  EXPECT_EQ(Piece.Kind, lkInvalid);
}

}  // namespace
}  // namespace torvane::test
