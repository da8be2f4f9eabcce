// The pull scanner: line breaks, white space, comments, operators, invalid
// characters, the end of the text, child documents opened by "//!", and the
// reporting operations at the current token.
#include <pthread.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace torvane::test {

namespace {

std::vector<Tok> Scan(const std::string& Text) {
  std::vector<Tok> Tokens;
  ScanAll(Text, [&](const TTokenInfo& T) { Tokens.push_back(Seen(T)); });
  return Tokens;
}

struct Case {
  std::string Text;
  std::vector<Tok> Tokens;  // ttEnd included
};

void ExpectTokens(const std::vector<Case>& Cases) {
  for (const Case& C : Cases) EXPECT_EQ(Scan(C.Text), C.Tokens) << "text: " << C.Text;
}


std::string ChildText(uint32_t Line, const std::string& Owner) {
  return "Hello,\n\nThis is a dummy child with errors.\nYou found this on line " +
         std::to_string(Line) + " on " + Owner + ".";
}

// -- Basics ---------------------------------------------------------------

TEST(Scanner, EmptyTextEndsAtOnceAndStaysThere) {
  Scanning S("");
  EXPECT_EQ(S.Root->Name, "Test");
  EXPECT_EQ(S.Root->Input, S.At(0));
  EXPECT_EQ(S.Root->Owner, nullptr);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(CurrentToken.Token, ttEnd);
    EXPECT_EQ(CurrentToken.Start, S.At(0));
    EXPECT_EQ(CurrentToken.Stop, S.At(0));
    EXPECT_EQ(CurrentToken.Line, 0u);
    EXPECT_EQ(CurrentToken.LineStart, S.At(0));
    EXPECT_EQ(CurrentToken.Document, S.Root);
    Next();
  }
  EXPECT_EQ(S.Root->Errors, nullptr);
}

TEST(Scanner, LineBreaks) {
  ExpectTokens({
      {"a\r\nb", {{ttIdentifier, "a", 0, 0}, {ttLine, "a", 0, 1}, {ttIdentifier, "b", 1, 0},
                  {ttEnd, "", 1, 1}}},
      {"a\n\rb", {{ttIdentifier, "a", 0, 0}, {ttLine, "a", 0, 1}, {ttLine, "", 1, 0},
                  {ttIdentifier, "b", 2, 0}, {ttEnd, "", 2, 1}}},
      {"a\r\rb", {{ttIdentifier, "a", 0, 0}, {ttLine, "a", 0, 1}, {ttLine, "", 1, 0},
                  {ttIdentifier, "b", 2, 0}, {ttEnd, "", 2, 1}}},
      {"a\n\nb", {{ttIdentifier, "a", 0, 0}, {ttLine, "a", 0, 1}, {ttLine, "", 1, 0},
                  {ttIdentifier, "b", 2, 0}, {ttEnd, "", 2, 1}}},
      {"ab\rc", {{ttIdentifier, "ab", 0, 0}, {ttLine, "ab", 0, 2}, {ttIdentifier, "c", 1, 0},
                 {ttEnd, "", 1, 1}}},
      {"\n", {{ttLine, "", 0, 0}, {ttEnd, "", 1, 0}}},
      {"\r\n\r\n", {{ttLine, "", 0, 0}, {ttLine, "", 1, 0}, {ttEnd, "", 2, 0}}},
      {"  x  \n", {{ttIdentifier, "x", 0, 2}, {ttLine, "  x  ", 0, 5}, {ttEnd, "", 1, 0}}},
  });
}

TEST(Scanner, WhiteSpaceCommentsAndDivision) {
  ExpectTokens({
      {" \t\v\f\x01\x1fx", {{ttIdentifier, "x", 0, 6}, {ttEnd, "", 0, 7}}},
      {"x // note\ny", {{ttIdentifier, "x", 0, 0}, {ttLine, "x // note", 0, 9},
                        {ttIdentifier, "y", 1, 0}, {ttEnd, "", 1, 1}}},
      {"a//b\r\nc", {{ttIdentifier, "a", 0, 0}, {ttLine, "a//b", 0, 4},
                     {ttIdentifier, "c", 1, 0}, {ttEnd, "", 1, 1}}},
      {"// only", {{ttEnd, "", 0, 7}}},
      {"//\n", {{ttLine, "//", 0, 2}, {ttEnd, "", 1, 0}}},
      {"a / b", {{ttIdentifier, "a", 0, 0}, {ttDiv, "/", 0, 2}, {ttIdentifier, "b", 0, 4},
                 {ttEnd, "", 0, 5}}},
      {"a/ /b", {{ttIdentifier, "a", 0, 0}, {ttDiv, "/", 0, 1}, {ttDiv, "/", 0, 3},
                 {ttIdentifier, "b", 0, 4}, {ttEnd, "", 0, 5}}},
      {"/", {{ttDiv, "/", 0, 0}, {ttEnd, "", 0, 1}}},
  });
}

TEST(Scanner, Operators) {
  struct {
    const char* Text;
    std::vector<TTokenType> Kinds;
  } const Cases[] = {
      {"==", Kinds({ttEqual})},
      {"= =", Kinds({ttAssign, ttAssign})},
      {"=<", Kinds({ttAssign, ttLess})},
      {"===", Kinds({ttEqual, ttAssign})},
      {"!=", Kinds({ttNotEqual})},
      {"<=", Kinds({ttLessOrEqual})},
      {"< =", Kinds({ttLess, ttAssign})},
      {">=", Kinds({ttGreaterOrEqual})},
      {">==", Kinds({ttGreaterOrEqual, ttAssign})},
      {"<>", Kinds({ttLess, ttGreater})},
      {",()[]+-*/%", Kinds({ttComma, ttParentOpen, ttParentClose, ttSquareOpen, ttSquareClose,
                            ttAdd, ttSub, ttMul, ttDiv, ttMod})},
      {"-5", Kinds({ttSub, ttNumber})},
      {"x-1", Kinds({ttIdentifier, ttSub, ttNumber})},
  };
  for (const auto& C : Cases) EXPECT_EQ(TokenKinds(C.Text), C.Kinds) << C.Text;
}

// Every byte alone: what the dispatch table makes of it.
TEST(Scanner, EveryByteAlone) {
  for (int B = 1; B < 256; ++B) {
    const char C = char(B);
    const std::string Text(1, C);
    TTokenType Kind = ttEnd;
    TErrorType Error = eiInvalidChars;
    bool HasError = false;
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_') {
      Kind = ttIdentifier;
    } else if (C >= '0' && C <= '9') {
      Kind = ttNumber;
    } else if (B <= 32 && B != 10 && B != 13) {
      Kind = ttEnd;  // white space
    } else {
      switch (C) {
        case '\n': case '\r': Kind = ttLine; break;
        case '.': Kind = ttReal; break;
        case '$': Kind = ttHex; Error = eiInvalidHex; HasError = true; break;
        case '"': Kind = ttString; Error = eiUnterminatedString; HasError = true; break;
        case '\'': Kind = ttRawId; Error = eiUnterminatedRawId; HasError = true; break;
        case '/': Kind = ttDiv; break;
        case '=': Kind = ttAssign; break;
        case '<': Kind = ttLess; break;
        case '>': Kind = ttGreater; break;
        case ',': Kind = ttComma; break;
        case '(': Kind = ttParentOpen; break;
        case ')': Kind = ttParentClose; break;
        case '[': Kind = ttSquareOpen; break;
        case ']': Kind = ttSquareClose; break;
        case '+': Kind = ttAdd; break;
        case '-': Kind = ttSub; break;
        case '*': Kind = ttMul; break;
        case '%': Kind = ttMod; break;
        default: HasError = true; break;  // "!" included
      }
    }
    SCOPED_TRACE("byte " + std::to_string(B));
    EXPECT_EQ(TokenKinds(Text)[0], Kind);
    std::vector<Diag> Diags = ScanDiagnostics(Text);
    if (!HasError) {
      EXPECT_TRUE(Diags.empty());
    } else if (Error == eiInvalidChars) {
      EXPECT_EQ(Diags, (std::vector<Diag>{{eiInvalidChars, 1, 1, 1, "Invalid character '" + Text + "'"}}));
    } else {
      ASSERT_EQ(Diags.size(), 1u);
      EXPECT_EQ(Diags[0].Kind, Error);
    }
  }
}

TEST(Scanner, InvalidCharacterRuns) {
  struct {
    std::string Text;
    std::vector<Tok> Tokens;
    std::vector<Diag> Diags;
  } const Cases[] = {
      {"x!~y",
       {{ttIdentifier, "x", 0, 0}, {ttIdentifier, "y", 0, 3}, {ttEnd, "", 0, 4}},
       {{eiInvalidChars, 1, 2, 2, "Invalid characters '!~'"}}},
      {"!!",
       {{ttEnd, "", 0, 2}},
       {{eiInvalidChars, 1, 1, 1, "Invalid character '!'"},
        {eiInvalidChars, 1, 2, 1, "Invalid character '!'"}}},
      {"! =",
       {{ttAssign, "=", 0, 2}, {ttEnd, "", 0, 3}},
       {{eiInvalidChars, 1, 1, 1, "Invalid character '!'"}}},
      {"~!=",
       {{ttNotEqual, "!=", 0, 1}, {ttEnd, "", 0, 3}},
       {{eiInvalidChars, 1, 1, 1, "Invalid character '~'"}}},
      {"a:b;",
       {{ttIdentifier, "a", 0, 0}, {ttIdentifier, "b", 0, 2}, {ttEnd, "", 0, 4}},
       {{eiInvalidChars, 1, 2, 1, "Invalid character ':'"},
        {eiInvalidChars, 1, 4, 1, "Invalid character ';'"}}},
      {"{}\x7f\x80\xff#",
       {{ttEnd, "", 0, 6}},
       {{eiInvalidChars, 1, 1, 6, "Invalid characters '{}\x7f\x80\xff#'"}}},
      {"a \x7f\x80\tb",
       {{ttIdentifier, "a", 0, 0}, {ttIdentifier, "b", 0, 5}, {ttEnd, "", 0, 6}},
       {{eiInvalidChars, 1, 3, 2, "Invalid characters '\x7f\x80'"}}},
      {"a \\ b\n@",
       {{ttIdentifier, "a", 0, 0}, {ttIdentifier, "b", 0, 4}, {ttLine, "a \\ b", 0, 5},
        {ttEnd, "", 1, 1}},
       {{eiInvalidChars, 1, 3, 1, "Invalid character '\\'"},
        {eiInvalidChars, 2, 1, 1, "Invalid character '@'"}}},
      // The token after a run still gets its own diagnostic.
      {"~018",
       {{ttOctal, "018", 0, 1}, {ttEnd, "", 0, 4}},
       {{eiInvalidChars, 1, 1, 1, "Invalid character '~'"},
        {eiInvalidOctal, 1, 2, 3, "Invalid octal number"}}},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Scan(C.Text), C.Tokens) << C.Text;
    EXPECT_EQ(ScanDiagnostics(C.Text), C.Diags) << C.Text;
  }
}

TEST(Scanner, InvalidRunKeepsItsTextInInfo) {
  Scanning S("x ?&^ y");
  Next();
  ASSERT_NE(S.Root->Errors, nullptr);
  EXPECT_STREQ(S.Root->Errors->Info, "?&^");
  EXPECT_EQ(S.Root->Errors->Start, S.At(2));
  EXPECT_EQ(S.Root->Errors->Length, 3u);
}

// -- Child documents --------------------------------------------------------

TEST(Directive, OpensAChildWithAFixedText) {
  Scanning S("//! do it");
  TDocumentInfo* Child = CurrentToken.Document;
  ASSERT_NE(Child, S.Root);
  EXPECT_EQ(S.Root->Children, Child);
  EXPECT_EQ(Child->Name, "Some command");
  EXPECT_EQ(Child->Owner, S.Root);
  EXPECT_EQ(Child->Next, nullptr);
  EXPECT_EQ(Child->Children, nullptr);
  EXPECT_STREQ(Child->Input, ChildText(0, "Test").c_str());
  EXPECT_EQ(Child->Start, S.At(0));
  EXPECT_EQ(Child->Stop, S.At(9));
  EXPECT_EQ(Child->Line, 0u);
  EXPECT_EQ(Child->LineStart, S.At(0));

  std::vector<Tok> InChild;
  while (CurrentToken.Document == Child) {
    EXPECT_TRUE(CurrentToken.Start >= Child->Input);
    InChild.push_back(Seen(CurrentToken));
    Next();
  }
  const std::vector<Tok> Expected = {
      {ttIdentifier, "Hello", 0, 0},  {ttComma, ",", 0, 5},          {ttLine, "Hello,", 0, 6},
      {ttLine, "", 1, 0},             {ttIdentifier, "This", 2, 0},  {ttIdentifier, "is", 2, 5},
      {ttIdentifier, "a", 2, 8},      {ttIdentifier, "dummy", 2, 10}, {ttIdentifier, "child", 2, 16},
      {ttIdentifier, "with", 2, 22},  {ttIdentifier, "errors", 2, 27}, {ttReal, ".", 2, 33},
      {ttLine, "This is a dummy child with errors.", 2, 34},
      {ttIdentifier, "You", 3, 0},    {ttIdentifier, "found", 3, 4}, {ttIdentifier, "this", 3, 10},
      {ttIdentifier, "on", 3, 15},    {ttIdentifier, "line", 3, 18}, {ttNumber, "0", 3, 23},
      {ttIdentifier, "on", 3, 25},    {ttIdentifier, "Test", 3, 28}, {ttReal, ".", 3, 32},
  };
  EXPECT_EQ(InChild, Expected);
  // The directive was the whole text: the root ends right after the child.
  EXPECT_EQ(CurrentToken.Document, S.Root);
  EXPECT_EQ(Seen(CurrentToken), (Tok{ttEnd, "", 0, 9}));
  EXPECT_EQ(Child->Errors, nullptr);
  EXPECT_EQ(S.Root->Errors, nullptr);
}

TEST(Directive, ScanningResumesOnTheDirectiveLine) {
  Scanning S("x\n  //! y\r\nz");
  std::vector<Tok> InRoot;
  TDocumentInfo* Child = nullptr;
  for (;;) {
    if (CurrentToken.Document == S.Root) {
      InRoot.push_back(Seen(CurrentToken));
    } else {
      Child = CurrentToken.Document;
      EXPECT_EQ(Child->Owner, S.Root);
    }
    if (CurrentToken.Token == ttEnd) break;
    Next();
  }
  const std::vector<Tok> Expected = {
      {ttIdentifier, "x", 0, 0}, {ttLine, "x", 0, 1}, {ttLine, "  //! y", 1, 7},
      {ttIdentifier, "z", 2, 0}, {ttEnd, "", 2, 1},
  };
  EXPECT_EQ(InRoot, Expected);
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(Child->Start, S.At(4));
  EXPECT_EQ(Child->Stop, S.At(9));
  EXPECT_EQ(Child->Line, 1u);
  EXPECT_EQ(Child->LineStart, S.At(2));
  EXPECT_STREQ(Child->Input, ChildText(1, "Test").c_str());
}

TEST(Directive, WhichCommentsOpenAChild) {
  struct {
    std::string Text;
    bool Opens;
    size_t InvalidRuns;
  } const Cases[] = {
      {"//! y", true, 0},
      {"   //! y", true, 0},
      {"\t//!\ty", true, 0},
      {"//!\x01y", true, 0},
      {"//! ", true, 0},
      {"x\n//! y", true, 0},
      {"x\r\n\r\n  //! y\n", true, 0},
      {"~ //! y", true, 1},
      {"x ~ //! y", true, 1},
      {"x ~//! y", true, 1},
      {"x //! y", false, 0},
      {"\"s\" //! y", false, 0},
      {"/ //! y", false, 0},
      {"//!y", false, 0},
      {"//!", false, 0},
      {"//!\ny", false, 0},
      {"//!\r\n", false, 0},
      {"// ! y", false, 0},
      {"//!! y", false, 0},
      {"/ /! y", false, 1},
  };
  for (const auto& C : Cases) {
    Scanning S(C.Text);
    while (CurrentToken.Token != ttEnd) Next();
    EXPECT_EQ(S.Root->Children != nullptr, C.Opens) << C.Text;
    EXPECT_EQ(Diagnostics(S.Root).size(), C.InvalidRuns) << C.Text;
  }
}

TEST(Directive, TwoDirectivesNewestChildFirst) {
  Scanning S("//! one\nx\n//! two\n");
  while (CurrentToken.Token != ttEnd) Next();
  TDocumentInfo* Second = S.Root->Children;
  ASSERT_NE(Second, nullptr);
  TDocumentInfo* First = Second->Next;
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Next, nullptr);
  EXPECT_EQ(Second->Line, 2u);
  EXPECT_EQ(First->Line, 0u);
  EXPECT_EQ(Second->Start, S.At(10));
  EXPECT_EQ(First->Start, S.At(0));
  EXPECT_STREQ(First->Input, ChildText(0, "Test").c_str());
  EXPECT_STREQ(Second->Input, ChildText(2, "Test").c_str());
  EXPECT_EQ(CurrentToken.Line, 3u);
  EXPECT_EQ(S.Root->ChildrenInTextOrder(), (std::vector<const TDocumentInfo*>{First, Second}));
}

// The fixed child text holds no directive; one is fed to the child by moving
// the cursor, so that a grandchild opens and both ends pop in one Next.
TEST(Directive, ChildrenNest) {
  Scanning S("//! a\nb");
  TDocumentInfo* Child = CurrentToken.Document;
  ASSERT_EQ(Child->Owner, S.Root);
  const std::string Fed = "\n//! z";
  Cursor = Fed.c_str();
  Next();
  EXPECT_EQ(CurrentToken.Token, ttLine);
  Next();
  TDocumentInfo* Grandchild = CurrentToken.Document;
  ASSERT_EQ(Grandchild->Owner, Child);
  EXPECT_EQ(Child->Children, Grandchild);
  EXPECT_EQ(Grandchild->Line, 1u);
  EXPECT_EQ(Grandchild->Start, Fed.c_str() + 1);
  EXPECT_EQ(Grandchild->Stop, Fed.c_str() + 6);
  EXPECT_STREQ(Grandchild->Input, ChildText(1, "Some command").c_str());
  EXPECT_EQ(Seen(CurrentToken), (Tok{ttIdentifier, "Hello", 0, 0}));

  while (CurrentToken.Document == Grandchild) Next();
  EXPECT_EQ(CurrentToken.Document, S.Root);
  EXPECT_EQ(Seen(CurrentToken), (Tok{ttLine, "//! a", 0, 5}));
  Next();
  EXPECT_EQ(Seen(CurrentToken), (Tok{ttIdentifier, "b", 1, 0}));
}

// -- Reporting at the current token -------------------------------------------

TEST(Reporting, MatchConsumesTheExpectedKind) {
  Scanning S("( x , y");
  EXPECT_TRUE(Match(ttParentOpen));
  EXPECT_EQ(CurrentToken.Token, ttIdentifier);
  EXPECT_TRUE(Check(ttIdentifier));
  EXPECT_EQ(CurrentToken.Token, ttIdentifier);
  EXPECT_FALSE(Accept(ttComma));
  EXPECT_EQ(CurrentToken.Token, ttIdentifier);
  Next();
  EXPECT_TRUE(Accept(ttComma));
  EXPECT_EQ(CurrentToken.Token, ttIdentifier);
  EXPECT_EQ(S.Root->Errors, nullptr);
}

TEST(Reporting, CheckReportsAndStays) {
  Scanning S("x )");
  EXPECT_FALSE(Check(ttComma));
  EXPECT_EQ(CurrentToken.Start, S.At(0));
  EXPECT_EQ(Diagnostics(S.Root),
            (std::vector<Diag>{{eiExpectedToken, 1, 1, 1, "Expected 'comma', but found 'x' (identifier)"}}));
}

TEST(Reporting, OneDiagnosticPerToken) {
  Scanning S("x )");
  EXPECT_FALSE(Match(ttParentOpen));
  EXPECT_EQ(CurrentToken.Start, S.At(0));
  EXPECT_TRUE(CurrentToken.Error);
  EXPECT_FALSE(Match(ttComma));
  Unexpected();
  EXPECT_EQ(CurrentToken.Start, S.At(0));
  EXPECT_EQ(Diagnostics(S.Root),
            (std::vector<Diag>{{eiExpectedToken, 1, 1, 1,
                                "Expected 'opening parenthesis', but found 'x' (identifier)"}}));

  // Advancing past the mismatch moves to a fresh token that may carry its own.
  Expected(ttComma, true);
  EXPECT_EQ(CurrentToken.Token, ttParentClose);
  EXPECT_FALSE(CurrentToken.Error);
  EXPECT_FALSE(Match(ttComma));
  EXPECT_EQ(Diagnostics(S.Root).back(),
            (Diag{eiExpectedToken, 1, 3, 1, "Expected 'comma', but found 'closing parenthesis'"}));
}

TEST(Reporting, AdvanceFlags) {
  Scanning S("a b c d");
  Expected(ttComma);
  EXPECT_EQ(CurrentToken.Start, S.At(0));
  Expected(ttComma, true);
  EXPECT_EQ(CurrentToken.Start, S.At(2));
  Unexpected();
  EXPECT_EQ(CurrentToken.Start, S.At(2));
  Next();
  Unexpected(true);
  EXPECT_EQ(CurrentToken.Start, S.At(6));
  EXPECT_EQ(Diagnostics(S.Root).size(), 3u);
}

TEST(Reporting, AtTheEndOfALineAndOfTheText) {
  Scanning S("ab\ncd");
  Next();
  ASSERT_EQ(CurrentToken.Token, ttLine);
  Expected(ttParentClose, true);
  Next();
  ASSERT_EQ(CurrentToken.Token, ttEnd);
  Expected(ttIdentifier);
  EXPECT_EQ(Diagnostics(S.Root),
            (std::vector<Diag>{
                {eiExpectedToken, 1, 3, 0, "Expected 'closing parenthesis', but found 'newline'"},
                {eiExpectedToken, 2, 3, 0, "Expected 'identifier', but found 'end'"}}));
}

// Only identifiers and decimal numbers are shown with their text.
TEST(Reporting, WhichTokensAreQuoted) {
  struct {
    const char* Text;
    const char* Expected;
    const char* Unexpected;
  } const Cases[] = {
      {"foo", "Expected 'identifier', but found 'foo' (identifier)", "Unexpected 'foo' (identifier)"},
      {"5", "Expected 'identifier', but found '5' (number)", "Unexpected '5' (number)"},
      {"0", "Expected 'identifier', but found '0' (number)", "Unexpected '0' (number)"},
      {"endfunction", "Expected 'identifier', but found 'endfunction'", "Unexpected 'endfunction'"},
      {"07", "Expected 'identifier', but found 'octal number'", "Unexpected 'octal number'"},
      {"1.5", "Expected 'identifier', but found 'floating point'", "Unexpected 'floating point'"},
      {"$ff", "Expected 'identifier', but found 'hex number'", "Unexpected 'hex number'"},
      {"'abcd'", "Expected 'identifier', but found 'raw id'", "Unexpected 'raw id'"},
      {"\"s\"", "Expected 'identifier', but found 'string'", "Unexpected 'string'"},
      {"(", "Expected 'identifier', but found 'opening parenthesis'", "Unexpected 'opening parenthesis'"},
      {">=", "Expected 'identifier', but found 'greater or equal'", "Unexpected 'greater or equal'"},
  };
  for (const auto& C : Cases) {
    {
      Scanning S(C.Text);
      Expected(ttIdentifier);
      ASSERT_NE(S.Root->Errors, nullptr);
      EXPECT_EQ(S.Root->Errors->ExpectedToken, ttIdentifier);
      EXPECT_EQ(S.Root->Errors->FoundToken, CurrentToken.Token);
      EXPECT_EQ(S.Root->Errors->ToString(), C.Expected);
    }
    {
      Scanning S(C.Text);
      Unexpected();
      ASSERT_NE(S.Root->Errors, nullptr);
      EXPECT_EQ(S.Root->Errors->UnexpectedToken, CurrentToken.Token);
      EXPECT_EQ(S.Root->Errors->ToString(), C.Unexpected);
    }
  }
}

TEST(Reporting, AScanningErrorAbsorbsLaterOnes) {
  for (const char* Text : {"018", "0x", "12ab", "'ab'", "\"\\q\""}) {
    Scanning S(Text);
    Expected(ttIdentifier);
    Unexpected();
    ASSERT_NE(S.Root->Errors, nullptr) << Text;
    EXPECT_EQ(S.Root->Errors->Next, nullptr) << Text;
    EXPECT_NE(S.Root->Errors->ErrorType, eiExpectedToken) << Text;
  }
}

TEST(Reporting, UnexpectedIdentifierNamesTheDeclaration) {
  Scanning S("count = 1");
  TVariable Declared;
  Declared.Name = const_cast<char*>("count");
  Declared.IdentifierType = itVariable;
  UnexpectedIdentifier(&Declared);
  EXPECT_EQ(CurrentToken.Start, S.At(0));
  UnexpectedIdentifier(&Declared, true);
  EXPECT_EQ(CurrentToken.Token, ttAssign);
  ASSERT_NE(S.Root->Errors, nullptr);
  EXPECT_EQ(S.Root->Errors->Identifier, &Declared);
  EXPECT_EQ(Diagnostics(S.Root),
            (std::vector<Diag>{{eiUnexpectedIdentifier, 1, 1, 5,
                                "Unexpected identifier 'count' (variable)"}}));
}


// -- Bad input ----------------------------------------------------------------

// Line and start of line of P, counted over Input (CR LF is one break).
std::pair<uint32_t, const char*> LineOf(const char* Input, const char* P) {
  uint32_t Line = 0;
  const char* LineStart = Input;
  for (const char* Q = Input; Q < P; ++Q) {
    if (*Q == '\n' || (*Q == '\r' && !(Q + 1 < P && Q[1] == '\n'))) {
      ++Line;
      LineStart = Q + 1;
    }
  }
  return {Line, LineStart};
}

void CheckDiagnostics(const TDocumentInfo* D) {
  const char* End = D->Input + std::strlen(D->Input);
  for (const TErrorInfo* E = D->Errors; E; E = E->Next) {
    ASSERT_TRUE(E->Start >= D->Input && E->Start + E->Length <= End) << ErrorTypeNames[E->ErrorType];
    EXPECT_EQ(LineOf(D->Input, E->Start), std::make_pair(E->Line, E->LineStart))
        << ErrorTypeNames[E->ErrorType];
    E->ToString();
  }
  for (const TDocumentInfo* C = D->Children; C; C = C->Next) CheckDiagnostics(C);
}

// Scans Text to its end, checking every token's position against its
// document's text, then that ttEnd repeats and every diagnostic lies in place.
void ScanChecked(const std::string& Text) {
  SCOPED_TRACE(::testing::PrintToString(Text));
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  size_t Count = 0;
  while (CurrentToken.Token != ttEnd) {
    const TTokenInfo& T = CurrentToken;
    const char* Input = T.Document->Input;
    const char* End = Input + std::strlen(Input);
    ASSERT_TRUE(Input <= T.Start && T.Start <= T.Stop && T.Stop <= End);
    ASSERT_TRUE(T.Token != ttNone && T.Token != ttExpression && T.Token != ttColon &&
                T.Token != ttSemicolon && T.Token != ttCurlyOpen && T.Token != ttCurlyClose)
        << TokenNames[T.Token];
    if (T.Token == ttLine) {
      ASSERT_TRUE(*T.Stop == '\n' || *T.Stop == '\r');
      EXPECT_EQ(LineOf(Input, T.Stop), std::make_pair(T.Line - 1, T.Start));
      EXPECT_EQ(LineOf(Input, T.LineStart), std::make_pair(T.Line, T.LineStart));
    } else if (T.Token == ttString) {
      // A string is counted on its last line, an unterminated one on its first.
      auto Position = std::make_pair(T.Line, T.LineStart);
      EXPECT_TRUE(LineOf(Input, T.Start) == Position || LineOf(Input, T.Stop) == Position);
    } else {
      ASSERT_LT(T.Start, T.Stop) << TokenNames[T.Token];
      EXPECT_EQ(LineOf(Input, T.Start), std::make_pair(T.Line, T.LineStart));
    }
    if (T.Token == ttIdentifier || T.Token >= FirstKeyword) {
      uint8_t Sum = 0;
      for (const char* P = T.Start; P < T.Stop; ++P) Sum = uint8_t(Sum + uint8_t(*P));
      EXPECT_EQ(T.Hash, Sum);
    }
    // A directive of four bytes brings a child text of a few dozen tokens.
    ASSERT_LE(++Count, 10 * Text.size() + 50) << "the scanner does not advance";
    Next();
  }
  EXPECT_EQ(CurrentToken.Document, Root);
  EXPECT_EQ(CurrentToken.Start, Text.c_str() + Text.size());
  Next();
  EXPECT_EQ(CurrentToken.Token, ttEnd);
  EXPECT_EQ(CurrentToken.Start, Text.c_str() + Text.size());
  CheckDiagnostics(Root);
  Root->Free();
}

TEST(BadInput, EveryByteInManyPlaces) {
  const char* const Places[] = {
      "%",        "x%",       "%x",       "x % y\n",  "0%",       "1%",      "$%",
      ".%",       "0x%",      "0X%",      "1.%",      "07%",      "\"%\"",   "\"\\%\"",
      "\"%",      "\"\\%",    "'%'",      "'%",       "'abcd%",   "'abcde%x'", "//%",
      "//!%",     "//!%x\n",  "x //!%y",  "!%",       "=%",       "<%",      ">%",
      "/%",       "\r%",      "%\r",      "%\n",      "%\\",      "\\%",     "%%%",
      "%'",       "%\"",      "%//! z\n%",
  };
  for (int B = 1; B < 256; ++B) {
    for (const char* Place : Places) {
      std::string Text;
      for (const char* P = Place; *P; ++P) {
        if (*P == '%') Text += char(B);
        else Text += *P;
      }
      ScanChecked(Text);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(BadInput, RandomTexts) {
  // Bytes the scanner treats specially come up far more often than others.
  const std::string Common = "\"\\'\r\n/!=<>$.0x9aZ_ \t~:\x80\xff";
  std::mt19937 Random(20240601);
  for (int I = 0; I < 4000; ++I) {
    std::string Text;
    size_t Length = Random() % 48;
    for (size_t J = 0; J < Length; ++J) {
      if (Random() % 4 == 0) Text += char(1 + Random() % 255);
      else Text += Common[Random() % Common.size()];
    }
    ScanChecked(Text);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(BadInput, TextsEndingInsideAConstruct) {
  struct {
    const char* Text;
    std::vector<TErrorType> Kinds;
  } const Cases[] = {
      {"\"abc", {eiUnterminatedString}},
      {"x = \"a\\", {eiUnterminatedString}},
      {"\"", {eiUnterminatedString}},
      {"\"\\", {eiUnterminatedString}},
      {"'ab", {eiUnterminatedRawId}},
      {"'", {eiUnterminatedRawId}},
      {"x // c", {}},
      {"//! d", {}},
      {"//!", {}},
      {"x\\", {eiInvalidChars}},
      {"x = 0x", {eiInvalidHex}},
  };
  for (const auto& C : Cases) {
    ScanChecked(C.Text);
    std::vector<TErrorType> Kinds;
    for (const Diag& D : ScanDiagnostics(C.Text)) Kinds.push_back(D.Kind);
    EXPECT_EQ(Kinds, C.Kinds) << C.Text;
  }
}

// Runs Body on a thread with a small stack.
void OnSmallStack(std::function<void()> Body) {
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, 1 << 20);
  pthread_t Thread;
  auto Run = [](void* Argument) -> void* {
    (*static_cast<std::function<void()>*>(Argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attributes, Run, &Body), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attributes);
}

// Skipped material is scanned in a loop: a line of millions of invalid runs
// and white space must not deepen the stack.
TEST(BadInput, HugeLineStaysFlat) {
  const char Invalid[] = {'~', '!', '\x80', ':', '\xff', '#'};
  const char White[] = {' ', '\t', '\x01', '\x0b'};
  const size_t Pairs = 1500000;
  std::string Text;
  Text.reserve(2 * Pairs + 1);
  for (size_t I = 0; I < Pairs; ++I) {
    Text += Invalid[I % sizeof Invalid];
    Text += White[I % sizeof White];
  }
  Text += 'x';

  size_t Runs = 0;
  bool Flat = true;
  OnSmallStack([&] {
    Init();
    TDocumentInfo* Root = Parse(Text.c_str());
    Flat = CurrentToken.Token == ttIdentifier && CurrentToken.Start == Text.c_str() + 2 * Pairs;
    Next();
    Flat = Flat && CurrentToken.Token == ttEnd;
    for (const TErrorInfo* E = Root->Errors; E; E = E->Next) {
      if (E->Length != 1 || E->Start != Text.c_str() + 2 * Runs) Flat = false;
      ++Runs;
    }
    Root->Free();
  });
  EXPECT_TRUE(Flat);
  EXPECT_EQ(Runs, Pairs);
}

}  // namespace
}  // namespace torvane::test
