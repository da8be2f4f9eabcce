// Numbers, reals, hex numbers, raw ids and strings, with every malformed form.
#include <string>
#include <vector>

#include "TestUtil.h"

namespace torvane::test {

namespace {

struct Lexed {
  std::vector<Tok> Tokens;  // without the final ttEnd
  std::vector<Diag> Diags;
};

// Scans Text; every identifier made of a number run into letters must still
// carry the hash of its text.
Lexed Lex(const std::string& Text) {
  Lexed Result;
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  for (; CurrentToken.Token != ttEnd; Next()) {
    const Tok Token = Seen(CurrentToken);
    Result.Tokens.push_back(Token);
    if (Token.Token == ttIdentifier) {
      EXPECT_EQ(CurrentToken.Hash, HashString(Token.Text.c_str())) << Token.Text;
    }
  }
  Result.Diags = Diagnostics(Root);
  Root->Free();
  return Result;
}

struct Case {
  std::string Text;
  std::vector<Tok> Tokens;
  std::vector<Diag> Diags;
};

void ExpectLexed(const std::vector<Case>& Cases) {
  for (const Case& C : Cases) {
    Lexed L = Lex(C.Text);
    EXPECT_EQ(L.Tokens, C.Tokens) << "text: " << C.Text;
    EXPECT_EQ(L.Diags, C.Diags) << "text: " << C.Text;
  }
}

const char* const NumInIdent = "Identifiers can't begin with numerals";

TEST(Literals, DecimalAndOctal) {
  ExpectLexed({
      {"0", {{ttNumber, "0", 0, 0}}, {}},
      {"12", {{ttNumber, "12", 0, 0}}, {}},
      {"123456789012345678901234567890", {{ttNumber, "123456789012345678901234567890", 0, 0}}, {}},
      {"00", {{ttOctal, "00", 0, 0}}, {}},
      {"017", {{ttOctal, "017", 0, 0}}, {}},
      {"018", {{ttOctal, "018", 0, 0}}, {{eiInvalidOctal, 1, 1, 3, "Invalid octal number"}}},
      {"0189", {{ttOctal, "0189", 0, 0}}, {{eiInvalidOctal, 1, 1, 4, "Invalid octal number"}}},
      {"08", {{ttOctal, "08", 0, 0}}, {{eiInvalidOctal, 1, 1, 2, "Invalid octal number"}}},
      {"12ab", {{ttIdentifier, "12ab", 0, 0}}, {{eiNumInIdent, 1, 1, 4, NumInIdent}}},
      {"1e5", {{ttIdentifier, "1e5", 0, 0}}, {{eiNumInIdent, 1, 1, 3, NumInIdent}}},
      {"08x", {{ttIdentifier, "08x", 0, 0}}, {{eiNumInIdent, 1, 1, 3, NumInIdent}}},
      {"0_", {{ttIdentifier, "0_", 0, 0}}, {{eiNumInIdent, 1, 1, 2, NumInIdent}}},
      {"0a", {{ttIdentifier, "0a", 0, 0}}, {{eiNumInIdent, 1, 1, 2, NumInIdent}}},
      {"017b", {{ttIdentifier, "017b", 0, 0}}, {{eiNumInIdent, 1, 1, 4, NumInIdent}}},
      {"x=0189+1",
       {{ttIdentifier, "x", 0, 0}, {ttAssign, "=", 0, 1}, {ttOctal, "0189", 0, 2}, {ttAdd, "+", 0, 6},
        {ttNumber, "1", 0, 7}},
       {{eiInvalidOctal, 1, 3, 4, "Invalid octal number"}}},
      {"-7", {{ttSub, "-", 0, 0}, {ttNumber, "7", 0, 1}}, {}},
      // A keyword right after a number is the next token, as the game reads
      // it: optimisers write "if x==1then".
      {"1then", {{ttNumber, "1", 0, 0}, {ttThen, "then", 0, 1}}, {}},
      {"0then", {{ttNumber, "0", 0, 0}, {ttThen, "then", 0, 1}}, {}},
      {"07and", {{ttOctal, "07", 0, 0}, {ttAnd, "and", 0, 2}}, {}},
      {"08or", {{ttOctal, "08", 0, 0}, {ttOr, "or", 0, 2}}, {{eiInvalidOctal, 1, 1, 2, "Invalid octal number"}}},
      {"1thenx", {{ttIdentifier, "1thenx", 0, 0}}, {{eiNumInIdent, 1, 1, 6, NumInIdent}}},
      {"1Then", {{ttIdentifier, "1Then", 0, 0}}, {{eiNumInIdent, 1, 1, 5, NumInIdent}}},
  });
}

TEST(Literals, Hex) {
  ExpectLexed({
      {"0x1F", {{ttHex, "0x1F", 0, 0}}, {}},
      {"$ff", {{ttHex, "$ff", 0, 0}}, {}},
      {"$0aB9", {{ttHex, "$0aB9", 0, 0}}, {}},
      {"0X1F", {{ttHex, "0X1F", 0, 0}}, {}},
      {"0x", {{ttHex, "0x", 0, 0}}, {{eiInvalidHex, 1, 1, 2, "Invalid hex number"}}},
      {"0X", {{ttHex, "0X", 0, 0}}, {{eiInvalidHex, 1, 1, 2, "Invalid hex number"}}},
      {"$", {{ttHex, "$", 0, 0}}, {{eiInvalidHex, 1, 1, 1, "Invalid hex number"}}},
      {"$ +", {{ttHex, "$", 0, 0}, {ttAdd, "+", 0, 2}}, {{eiInvalidHex, 1, 1, 1, "Invalid hex number"}}},
      {"0xg", {{ttIdentifier, "0xg", 0, 0}}, {{eiNumInIdent, 1, 1, 3, NumInIdent}}},
      {"$fg", {{ttIdentifier, "$fg", 0, 0}}, {{eiNumInIdent, 1, 1, 3, NumInIdent}}},
      {"$g", {{ttIdentifier, "$g", 0, 0}}, {{eiNumInIdent, 1, 1, 2, NumInIdent}}},
      {"0X1g", {{ttIdentifier, "0X1g", 0, 0}}, {{eiNumInIdent, 1, 1, 4, NumInIdent}}},
      {"0x1F.5", {{ttHex, "0x1F", 0, 0}, {ttReal, ".5", 0, 4}}, {}},
      {"$FF==0x00then",
       {{ttHex, "$FF", 0, 0}, {ttEqual, "==", 0, 3}, {ttHex, "0x00", 0, 5}, {ttThen, "then", 0, 9}}, {}},
      // The hex digits come first: "e" of "else" is one.
      {"0x0else", {{ttIdentifier, "0x0else", 0, 0}}, {{eiNumInIdent, 1, 1, 7, NumInIdent}}},
      {"0xthen", {{ttHex, "0x", 0, 0}, {ttThen, "then", 0, 2}}, {{eiInvalidHex, 1, 1, 2, "Invalid hex number"}}},
  });
}

TEST(Literals, Reals) {
  const char* const InvalidReal = "Invalid floating point number";
  ExpectLexed({
      {"1.5", {{ttReal, "1.5", 0, 0}}, {}},
      {"0.5", {{ttReal, "0.5", 0, 0}}, {}},
      {".5", {{ttReal, ".5", 0, 0}}, {}},
      {"1.", {{ttReal, "1.", 0, 0}}, {}},
      {"0.", {{ttReal, "0.", 0, 0}}, {}},
      {".", {{ttReal, ".", 0, 0}}, {}},
      {"00.5", {{ttOctal, "00", 0, 0}, {ttReal, ".5", 0, 2}}, {}},
      {"01.5", {{ttOctal, "01", 0, 0}, {ttReal, ".5", 0, 2}}, {}},
      {"018.5", {{ttOctal, "018", 0, 0}, {ttReal, ".5", 0, 3}},
       {{eiInvalidOctal, 1, 1, 3, "Invalid octal number"}}},
      {"1.5.2", {{ttReal, "1.5", 0, 0}, {ttReal, ".2", 0, 3}}, {}},
      {"1.5f", {{ttReal, "1.5f", 0, 0}}, {{eiInvalidReal, 1, 1, 4, InvalidReal}}},
      {"1.5e3", {{ttReal, "1.5e3", 0, 0}}, {{eiInvalidReal, 1, 1, 5, InvalidReal}}},
      {".y", {{ttReal, ".y", 0, 0}}, {{eiInvalidReal, 1, 1, 2, InvalidReal}}},
      {"0._", {{ttReal, "0._", 0, 0}}, {{eiInvalidReal, 1, 1, 3, InvalidReal}}},
      {"a.b", {{ttIdentifier, "a", 0, 0}, {ttReal, ".b", 0, 1}}, {{eiInvalidReal, 1, 2, 2, InvalidReal}}},
      {"0.then", {{ttReal, "0.", 0, 0}, {ttThen, "then", 0, 2}}, {}},
      {"1.5or", {{ttReal, "1.5", 0, 0}, {ttOr, "or", 0, 3}}, {}},
      {"1.5thenx", {{ttReal, "1.5thenx", 0, 0}}, {{eiInvalidReal, 1, 1, 8, InvalidReal}}},
  });
}

TEST(Literals, RawIds) {
  const char* const Unterminated = "The raw id was not terminated";
  auto Size = [](int N) {
    return "Raw id with size " + std::to_string(N) + " found, but the length must be 4 or 1";
  };
  ExpectLexed({
      {"'A'", {{ttRawId, "'A'", 0, 0}}, {}},
      {"'hfoo'", {{ttRawId, "'hfoo'", 0, 0}}, {}},
      {"'\\'", {{ttRawId, "'\\'", 0, 0}}, {}},
      {"' '", {{ttRawId, "' '", 0, 0}}, {}},
      {"'    '", {{ttRawId, "'    '", 0, 0}}, {}},
      {"'\xff\x80\"/'", {{ttRawId, "'\xff\x80\"/'", 0, 0}}, {}},
      {"''", {{ttRawId, "''", 0, 0}}, {{eiInvalidRawId, 1, 1, 2, Size(0)}}},
      {"'ab'", {{ttRawId, "'ab'", 0, 0}}, {{eiInvalidRawId, 1, 1, 4, Size(2)}}},
      {"'a\\'", {{ttRawId, "'a\\'", 0, 0}}, {{eiInvalidRawId, 1, 1, 4, Size(2)}}},
      // The escapes of strings are one character each.
      {"'\\\\'", {{ttRawId, "'\\\\'", 0, 0}}, {}},
      {"'\\n'", {{ttRawId, "'\\n'", 0, 0}}, {}},
      {"'a\\tb\\\"'", {{ttRawId, "'a\\tb\\\"'", 0, 0}}, {}},
      {"'\\q'", {{ttRawId, "'\\q'", 0, 0}}, {{eiInvalidRawId, 1, 1, 4, Size(2)}}},
      {"'ab\\n'", {{ttRawId, "'ab\\n'", 0, 0}}, {{eiInvalidRawId, 1, 1, 6, Size(3)}}},
      {"'abcde'", {{ttRawId, "'abcde'", 0, 0}}, {{eiInvalidRawId, 1, 1, 7, Size(5)}}},
      {"'ab cd'", {{ttRawId, "'ab cd'", 0, 0}}, {{eiInvalidRawId, 1, 1, 7, Size(5)}}},
      // Five spaces: white space ends a raw id only once five characters are read.
      {"'     '", {{ttRawId, "'     '", 0, 0}}, {{eiInvalidRawId, 1, 1, 7, Size(5)}}},
      {"'abcde fg'",
       {{ttRawId, "'abcde", 0, 0}, {ttIdentifier, "fg", 0, 7}, {ttRawId, "'", 0, 9}},
       {{eiUnterminatedRawId, 1, 1, 6, Unterminated}, {eiUnterminatedRawId, 1, 10, 1, Unterminated}}},
      {"'abcd  x'",
       {{ttRawId, "'abcd ", 0, 0}, {ttIdentifier, "x", 0, 7}, {ttRawId, "'", 0, 8}},
       {{eiUnterminatedRawId, 1, 1, 6, Unterminated}, {eiUnterminatedRawId, 1, 9, 1, Unterminated}}},
      {"'ab\ncd'",
       {{ttRawId, "'ab", 0, 0}, {ttLine, "'ab", 0, 3}, {ttIdentifier, "cd", 1, 0}, {ttRawId, "'", 1, 2}},
       {{eiUnterminatedRawId, 1, 1, 3, Unterminated}, {eiUnterminatedRawId, 2, 3, 1, Unterminated}}},
      {"x 'a\r", {{ttIdentifier, "x", 0, 0}, {ttRawId, "'a", 0, 2}, {ttLine, "x 'a", 0, 4}},
       {{eiUnterminatedRawId, 1, 3, 2, Unterminated}}},
  });
}

TEST(Literals, RawIdLengthField) {
  Init();
  TDocumentInfo* Root = Parse("'abc'");
  ASSERT_NE(Root->Errors, nullptr);
  EXPECT_EQ(Root->Errors->ErrorType, eiInvalidRawId);
  EXPECT_EQ(Root->Errors->RawIdLength, 3u);
  Root->Free();
}

std::string BadEscape(char C) { return std::string("'") + C + "' is not a valid string escape character"; }

TEST(Literals, Strings) {
  const char* const Unterminated = "The string was not terminated";
  ExpectLexed({
      {"\"abc\"", {{ttString, "\"abc\"", 0, 0}}, {}},
      {"\"\"", {{ttString, "\"\"", 0, 0}}, {}},
      {"\"\\\\\\b\\f\\n\\r\\t\"", {{ttString, "\"\\\\\\b\\f\\n\\r\\t\"", 0, 0}}, {}},
      {"\"'\xc3\xa9~\"", {{ttString, "\"'\xc3\xa9~\"", 0, 0}}, {}},
      {"\"a\\qb\" x", {{ttString, "\"a\\qb\"", 0, 0}, {ttIdentifier, "x", 0, 7}},
       {{eiInvalidStringEscape, 1, 3, 2, BadEscape('q')}}},
      // An escaped quote is a quote in the string.
      {"\"a\\\"b\"", {{ttString, "\"a\\\"b\"", 0, 0}}, {}},
      // Only the first problem of a string is reported.
      {"\"\\q\\w\"", {{ttString, "\"\\q\\w\"", 0, 0}}, {{eiInvalidStringEscape, 1, 2, 2, BadEscape('q')}}},
      {"\"a\\q", {{ttString, "\"a\\q", 0, 0}}, {{eiInvalidStringEscape, 1, 3, 2, BadEscape('q')}}},
      {"\"a\\\"", {{ttString, "\"a\\\"", 0, 0}}, {{eiUnterminatedString, 1, 1, 4, Unterminated}}},
      {"\"abc", {{ttString, "\"abc", 0, 0}}, {{eiUnterminatedString, 1, 1, 4, Unterminated}}},
      {"x \"ab\\", {{ttIdentifier, "x", 0, 0}, {ttString, "\"ab\\", 0, 2}},
       {{eiUnterminatedString, 1, 3, 4, Unterminated}}},
      {"\"", {{ttString, "\"", 0, 0}}, {{eiUnterminatedString, 1, 1, 1, Unterminated}}},
      // Longer than a block of the skip over plain text.
      {"\"0123456789abcdefghij\\qxyz0123456789\" x",
       {{ttString, "\"0123456789abcdefghij\\qxyz0123456789\"", 0, 0}, {ttIdentifier, "x", 0, 38}},
       {{eiInvalidStringEscape, 1, 22, 2, BadEscape('q')}}},
      {"\"0123456789abcdefghij0123456789abcdefghij",
       {{ttString, "\"0123456789abcdefghij0123456789abcdefghij", 0, 0}},
       {{eiUnterminatedString, 1, 1, 41, Unterminated}}},
  });
}

// A string literal whose value is longer than 1023 bytes crashes the game
// when a saved game is loaded: an escape is one byte of the value.
TEST(Literals, LongStrings) {
  const auto Quoted = [](const std::string& Value) { return "\"" + Value + "\""; };
  const auto TooLong = [](int Bytes) {
    return "String of " + std::to_string(Bytes) + " bytes is longer than 1023 bytes";
  };
  const std::string Longest(1023, 'a'), Escaped = std::string(1022, 'a') + "\\n";
  const std::string Over = Quoted(Longest + "b"), Lines = Quoted("x\n" + Longest);
  ExpectLexed({
      {Quoted(Longest), {{ttString, Quoted(Longest), 0, 0}}, {}},
      {Quoted(Escaped), {{ttString, Quoted(Escaped), 0, 0}}, {}},
      {Over, {{ttString, Over, 0, 0}}, {{eiStringTooLong, 1, 1, 1026, TooLong(1024)}}},
  });
  // Marked from the opening quote, on its line.
  EXPECT_EQ(Lex("x " + Lines).Diags, (std::vector<Diag>{{eiStringTooLong, 1, 3, 1027, TooLong(1025)}}));
}

// Line breaks inside a string are counted, so what follows lies on later lines.
TEST(Literals, StringsSpanningLines) {
  struct {
    std::string Text;
    uint32_t Line;    // of the token after the string, from 0
    uint32_t Column;  // from 0
    std::vector<Diag> Diags;
  } const Cases[] = {
      {"\"a\nb\" y", 1, 3, {}},
      {"\"a\r\nb\" y", 1, 3, {}},
      {"\"a\rb\" y", 1, 3, {}},
      {"\"a\n\rb\" y", 2, 3, {}},
      {"\"\n\n\n\" y", 3, 2, {}},
      {"\"a\\\nb\" y", 1, 3, {{eiInvalidStringEscape, 1, 3, 2, BadEscape('\n')}}},
      {"\"a\\\r\nb\" y", 1, 3, {{eiInvalidStringEscape, 1, 3, 2, BadEscape('\r')}}},
      {"\"a\\\rb\" y", 1, 3, {{eiInvalidStringEscape, 1, 3, 2, BadEscape('\r')}}},
      {"\"a\nbc\\q\" y", 1, 6, {{eiInvalidStringEscape, 2, 3, 2, BadEscape('q')}}},
  };
  for (const auto& C : Cases) {
    Lexed L = Lex(C.Text);
    ASSERT_EQ(L.Tokens.size(), 2u) << C.Text;
    EXPECT_EQ(L.Tokens[0].Token, ttString);
    EXPECT_EQ(L.Tokens[1], (Tok{ttIdentifier, "y", C.Line, C.Column})) << C.Text;
    EXPECT_EQ(L.Diags, C.Diags) << C.Text;
  }
}

// A string's token starts at its opening quote but is counted on its last line.
TEST(Literals, StringTokenPosition) {
  const std::string Text = "x\n\"a\nbc\"";
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  Next();
  Next();
  ASSERT_EQ(CurrentToken.Token, ttString);
  EXPECT_EQ(CurrentToken.Start, Text.c_str() + 2);
  EXPECT_EQ(CurrentToken.Stop, Text.c_str() + 8);
  EXPECT_EQ(CurrentToken.Line, 2u);
  EXPECT_EQ(CurrentToken.LineStart, Text.c_str() + 5);
  Root->Free();

  // Unterminated: the same, and the end of the text lies on the last line.
  // The diagnostic is shown on the string's first line, over all it took.
  const std::string Open = "x\n\"a\nb\r\nc";
  Root = Parse(Open.c_str());
  Next();
  Next();
  ASSERT_EQ(CurrentToken.Token, ttString);
  EXPECT_EQ(CurrentToken.Stop, Open.c_str() + 9);
  EXPECT_EQ(CurrentToken.Line, 3u);
  EXPECT_EQ(CurrentToken.LineStart, Open.c_str() + 8);
  EXPECT_EQ(Diagnostics(Root), (std::vector<Diag>{{eiUnterminatedString, 2, 1, 7,
                                                   "The string was not terminated"}}));
  Next();
  EXPECT_EQ(CurrentToken.Token, ttEnd);
  EXPECT_EQ(CurrentToken.Line, 3u);
  EXPECT_EQ(CurrentToken.Start - CurrentToken.LineStart, 1);
  Root->Free();
}

TEST(Literals, EscapeCharField) {
  Init();
  TDocumentInfo* Root = Parse("\"ab\\zc\"");
  ASSERT_NE(Root->Errors, nullptr);
  EXPECT_EQ(Root->Errors->ErrorType, eiInvalidStringEscape);
  EXPECT_EQ(Root->Errors->EscapeChar, 'z');
  Root->Free();
}

TEST(Literals, InContext) {
  ExpectLexed({
      {"set x = 'A' + \"s\"\n  call f(1.0, $F, 017)\n",
       {{ttSet, "set", 0, 0}, {ttIdentifier, "x", 0, 4}, {ttAssign, "=", 0, 6}, {ttRawId, "'A'", 0, 8},
        {ttAdd, "+", 0, 12}, {ttString, "\"s\"", 0, 14}, {ttLine, "set x = 'A' + \"s\"", 0, 17},
        {ttCall, "call", 1, 2}, {ttIdentifier, "f", 1, 7}, {ttParentOpen, "(", 1, 8},
        {ttReal, "1.0", 1, 9}, {ttComma, ",", 1, 12}, {ttHex, "$F", 1, 14}, {ttComma, ",", 1, 16},
        {ttOctal, "017", 1, 18}, {ttParentClose, ")", 1, 21}, {ttLine, "  call f(1.0, $F, 017)", 1, 22}},
       {}},
      {"x = 0189\n  y = 'ab'\n\tz = 1x",
       {{ttIdentifier, "x", 0, 0}, {ttAssign, "=", 0, 2}, {ttOctal, "0189", 0, 4}, {ttLine, "x = 0189", 0, 8},
        {ttIdentifier, "y", 1, 2}, {ttAssign, "=", 1, 4}, {ttRawId, "'ab'", 1, 6}, {ttLine, "  y = 'ab'", 1, 10},
        {ttIdentifier, "z", 2, 1}, {ttAssign, "=", 2, 3}, {ttIdentifier, "1x", 2, 5}},
       {{eiInvalidOctal, 1, 5, 4, "Invalid octal number"},
        {eiInvalidRawId, 2, 7, 4, "Raw id with size 2 found, but the length must be 4 or 1"},
        {eiNumInIdent, 3, 6, 2, NumInIdent}}},
  });
}

}  // namespace
}  // namespace torvane::test
