// Token kinds, token and range records, and the small text operations on them.
#include <stdexcept>
#include <string>

#include "TestUtil.h"

namespace torvane::test {
namespace {


TEST(TokenKinds, OrdinalsAndDisplayNames) {
  EXPECT_EQ(TokenTypeCount, 63);
  EXPECT_EQ(sizeof(TTokenType), 1u);
  EXPECT_EQ(ttLine, 2);
  EXPECT_EQ(ttEnd, 3);
  EXPECT_EQ(ttMul, 30);
  EXPECT_EQ(FirstKeyword, ttGlobals);
  EXPECT_EQ(ttMod, 31);
  EXPECT_EQ(ttGlobals, 32);
  EXPECT_EQ(ttDebug, 62);

  // The messages quote these names; the keywords' names are checked by
  // scanning them (KeywordsTests).
  struct {
    TTokenType Kind;
    const char* Name;
  } const Names[] = {
      {ttNone, "none"},
      {ttExpression, "expression"},
      {ttLine, "newline"},
      {ttEnd, "end"},
      {ttIdentifier, "identifier"},
      {ttNumber, "number"},
      {ttOctal, "octal number"},
      {ttReal, "floating point"},
      {ttHex, "hex number"},
      {ttRawId, "raw id"},
      {ttString, "string"},
      {ttColon, "colon"},
      {ttComma, "comma"},
      {ttSemicolon, "semicolon"},
      {ttCurlyOpen, "opening curly bracket"},
      {ttCurlyClose, "closing curly bracket"},
      {ttParentOpen, "opening parenthesis"},
      {ttParentClose, "closing parenthesis"},
      {ttSquareOpen, "opening square bracket"},
      {ttSquareClose, "closing square bracket"},
      {ttAssign, "assignment"},
      {ttEqual, "equal"},
      {ttNotEqual, "not equal"},
      {ttLess, "less"},
      {ttLessOrEqual, "less or equal"},
      {ttGreater, "greater"},
      {ttGreaterOrEqual, "greater or equal"},
      {ttAdd, "addition"},
      {ttSub, "subtraction"},
      {ttDiv, "division"},
      {ttMul, "multiplication"},
      {ttMod, "remainder"},
  };
  for (const auto& N : Names) EXPECT_STREQ(TokenNames[N.Kind], N.Name) << int(N.Kind);
}

TEST(TokenRecord, TextLengthAndCopy) {
  Scanning S("  abc + d");
  ASSERT_EQ(CurrentToken.Token, ttIdentifier);
  EXPECT_EQ(CurrentToken.Start, S.At(2));
  EXPECT_EQ(CurrentToken.Stop, S.At(5));
  EXPECT_EQ(CurrentToken.Length(), 3u);
  char* Copy = CurrentToken.StrNew();
  EXPECT_STREQ(Copy, "abc");
  StrDispose(Copy);
}

TEST(TokenRecord, EndTokenIsEmpty) {
  Scanning S("x");
  Next();
  ASSERT_EQ(CurrentToken.Token, ttEnd);
  EXPECT_EQ(CurrentToken.Start, S.At(1));
  EXPECT_EQ(CurrentToken.Stop, S.At(1));
  EXPECT_EQ(CurrentToken.Length(), 0u);
  char* Copy = CurrentToken.StrNew();
  EXPECT_STREQ(Copy, "");
  StrDispose(Copy);
}

// A line break's own text is the line it closes; a position taken from it is
// the empty spot at the end of that line. The token after it starts the next line.
TEST(TokenRecord, LineBreakRule) {
  struct {
    const char* Text;
    size_t BreakAt;   // the first byte of the line break
    size_t NextLine;  // the first byte after it
  } const Cases[] = {{"abc\nd", 3, 4}, {"ab\r\ncd", 2, 4}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    Scanning S(C.Text);
    Next();
    ASSERT_EQ(CurrentToken.Token, ttLine);
    EXPECT_EQ(CurrentToken.Start, S.At(0));
    EXPECT_EQ(CurrentToken.Stop, S.At(C.BreakAt));
    EXPECT_EQ(CurrentToken.Length(), uint32_t(C.BreakAt));
    EXPECT_EQ(CurrentToken.Line, 1u);
    EXPECT_EQ(CurrentToken.LineStart, S.At(C.NextLine));

    TRangeInfo Range;
    Range.Create();
    EXPECT_EQ(Range.Start, S.At(C.BreakAt));
    EXPECT_EQ(Range.Stop, S.At(C.BreakAt));
    EXPECT_EQ(Range.Length(), 0u);
    EXPECT_EQ(Range.Line, 0u);
    EXPECT_EQ(Range.LineStart, S.At(0));
    EXPECT_EQ(Range.Document, S.Root);

    // The same from the current token and from a kept copy of it.
    TTokenInfo Kept = CurrentToken;
    TErrorInfo* FromCurrent = TErrorInfo::Create(eiExpectedToken);
    Next();
    EXPECT_EQ(CurrentToken.Start, S.At(C.NextLine));
    EXPECT_EQ(CurrentToken.LineStart, S.At(C.NextLine));
    TErrorInfo* FromCopy = TErrorInfo::Create(eiExpectedToken, Kept);
    for (TErrorInfo* E : {FromCurrent, FromCopy}) {
      EXPECT_EQ(E->Start, S.At(C.BreakAt));
      EXPECT_EQ(E->Length, 0u);
      EXPECT_EQ(E->Line, 0u);
      EXPECT_EQ(E->LineStart, S.At(0));
      EXPECT_EQ(E->Info, nullptr);
      E->Free();
    }
  }
}

TEST(Range, GrowsWithTheConsumedTokens) {
  Scanning S("f(a, b)\nx");
  TRangeInfo Range;
  Range.Create();
  EXPECT_EQ(Range.Start, S.At(0));
  EXPECT_EQ(Range.Stop, S.At(1));
  EXPECT_EQ(Range.Document, S.Root);

  Next(Range);  // "f"
  EXPECT_EQ(Range.Stop, S.At(1));
  EXPECT_EQ(CurrentToken.Token, ttParentOpen);
  Next(Range);  // "("
  Next(Range);  // "a"
  Next(Range);  // ","
  EXPECT_EQ(Range.Stop, S.At(4));
  ASSERT_EQ(CurrentToken.Start, S.At(5));
  Range.Expand();  // "b", not consumed
  EXPECT_EQ(Range.Stop, S.At(6));
  EXPECT_EQ(CurrentToken.Start, S.At(5));

  TRangeInfo Inner;
  Inner.Create();
  Next();
  Inner.Expand();  // "b)"
  EXPECT_EQ(Inner.Start, S.At(5));
  EXPECT_EQ(Inner.Stop, S.At(7));

  // Moving the end over a later line keeps where the range began.
  Next();
  Next();
  ASSERT_EQ(CurrentToken.Line, 1u);
  TRangeInfo Later;
  Later.Create();
  Inner.Expand(Later);
  Range.Expand(Inner);
  EXPECT_EQ(Range.Start, S.At(0));
  EXPECT_EQ(Range.Stop, S.At(9));
  EXPECT_EQ(Range.Line, 0u);
  EXPECT_EQ(Range.LineStart, S.At(0));
  EXPECT_EQ(Range.Length(), 9u);
}

TEST(Lengths, AStopBeforeTheStartIsAFault) {
  const char* Text = "abcdef";
  EXPECT_EQ(GetLength(Text, Text + 4), 4u);
  EXPECT_EQ(GetLength(Text + 2, Text + 2), 0u);
  EXPECT_THROW(GetLength(Text + 1, Text), std::overflow_error);

  TTokenInfo Token;
  Token.Start = Text + 3;
  Token.Stop = Text + 2;
  EXPECT_THROW(Token.Length(), std::overflow_error);

  TRangeInfo Range;
  Range.Start = Text + 3;
  Range.Stop = Text + 2;
  EXPECT_THROW(Range.Length(), std::overflow_error);
}

TEST(ComparePChar, ExactBytesOfTheStretch) {
  // The stretch is "abc" inside a longer text: the name must match its extent.
  const char* Text = "abcd";
  struct {
    const char* Name;
    bool Same;
  } const Cases[] = {
      {"abc", true}, {"ab", false},  {"abcd", false}, {"ABC", false},
      {"abd", false}, {"xbc", false}, {"", false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ComparePChar(Text, Text + 3, C.Name), C.Same) << C.Name;

  EXPECT_TRUE(ComparePChar(Text, Text, ""));
  EXPECT_FALSE(ComparePChar(Text, Text, "a"));

  const char* High = "\xe9t\xe9";
  EXPECT_TRUE(ComparePChar(High, High + 3, "\xe9t\xe9"));
  EXPECT_FALSE(ComparePChar(High, High + 3, "\xc9t\xe9"));
}

TEST(StrNew, CopiesAStretch) {
  const char* Text = "abcdef";
  char* Part = StrNew(Text + 1, Text + 4);
  EXPECT_STREQ(Part, "bcd");
  StrDispose(Part);
  char* Empty = StrNew(Text + 2, Text + 2);
  EXPECT_STREQ(Empty, "");
  StrDispose(Empty);
}

}  // namespace
}  // namespace torvane::test
