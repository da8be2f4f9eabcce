// The line lexer against the scanner: the same tokens, byte for byte, the
// same directives and the same end at a NUL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Lexer.h"
#include "Scanner.h"

namespace torvane::test {
namespace {

// A text as one side saw it: for each byte, the kind of the token it lies in
// (ttNone between tokens) and whether a token starts there; the directives'
// ranges; where the check ended.
struct TView {
  std::vector<uint8_t> Kind;
  std::vector<bool> Starts;
  std::vector<std::pair<size_t, size_t>> Directives;
  size_t End = 0;

  explicit TView(size_t Size) : Kind(Size, ttNone), Starts(Size, false), End(Size) {}
  void Mark(size_t Start, size_t Stop, TTokenType Token) {
    for (size_t P = Start; P < Stop; ++P) Kind[P] = Token;
    if (Start < Stop) Starts[Start] = true;
  }
};

TView Scanned(const std::string& Text) {
  TView View(Text.size());
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  const auto At = [&](const char* P) { return size_t(P - Text.c_str()); };
  for (; CurrentToken.Token != ttEnd; Next())
    if (CurrentToken.Document == Root && CurrentToken.Token != ttLine)
      View.Mark(At(CurrentToken.Start), At(CurrentToken.Stop), CurrentToken.Token);
  View.End = At(CurrentToken.Start);
  for (const TDocumentInfo* Child : Root->ChildrenInTextOrder()) View.Directives.push_back({At(Child->Start), At(Child->Stop)});
  Root->Free();
  return View;
}

// Lexes Text a line at a time, as an editor hands it over. A string's pieces
// (its text and escapes) make up one token.
TView Lexed(const std::string& Text) {
  TView View(Text.size());
  const char* Base = Text.data();
  TLexState State = lsCode;
  bool InString = false;
  for (size_t Line = 0; Line < Text.size();) {
    size_t Stop = Text.find_first_of("\r\n", Line);
    Stop = Stop == std::string::npos ? Text.size() : Stop + (Text[Stop] == '\r' && Text[Stop + 1] == '\n' ? 2 : 1);
    TLineLexer Lexer(Base + Line, Base + Stop, State);
    for (TLexPiece Piece; Lexer.Next(Piece);) {
      const size_t Start = size_t(Piece.Start - Base), End = size_t(Piece.Stop - Base);
      const bool Stringy = (Piece.Kind == lkToken && Piece.Token == ttString) || Piece.Kind == lkEscape ||
                           Piece.Kind == lkBadEscape;
      if (Stringy) {
        View.Mark(Start, End, ttString);
        if (InString) View.Starts[Start] = false;
        const bool Closes = Piece.Kind == lkToken && Piece.Stop[-1] == '"' && (InString || End - Start >= 2);
        InString = !Closes;
      } else {
        InString = false;
        if (Piece.Kind == lkToken) View.Mark(Start, End, Piece.Token);
        if (Piece.Kind == lkDirective) View.Directives.push_back({Start, End});
        if (Piece.Kind == lkEnd && View.End == Text.size()) View.End = Start;
      }
    }
    State = Lexer.State();
    Line = Stop;
  }
  return View;
}

void ExpectSame(const std::string& Text, const std::string& Name) {
  const TView S = Scanned(Text), L = Lexed(Text);
  EXPECT_EQ(L.End, S.End) << Name;
  EXPECT_EQ(L.Directives, S.Directives) << Name;
  // Past a NUL the scanner sees nothing.
  for (size_t P = 0; P < S.End; ++P) {
    if (L.Kind[P] != S.Kind[P] || L.Starts[P] != S.Starts[P]) {
      const size_t From = P < 20 ? 0 : P - 20;
      ADD_FAILURE() << Name << ": byte " << P << " is " << TokenNames[L.Kind[P]] << (L.Starts[P] ? " (start)" : "")
                    << " to the lexer, " << TokenNames[S.Kind[P]] << (S.Starts[P] ? " (start)" : "")
                    << " to the scanner, in \"" << Text.substr(From, 40) << "\"";
      return;
    }
  }
}

TEST(Lexer, TokensAsTheScannerSeesThem) {
  const std::string Cases[] = {
      "0 00 07 08 0x1F 0X1f 0xg 0x $ $1F $FG 1.5 .5 1. 1.5e 12ab 0.5x 00x 09a 0_ 1_2",
      "'A' 'AB' 'ABCD' 'ABCDE  x' 'AB  CD EF' 'ABCDEF' ' ' 'x\n'abc\r''",
      "\"a\\n\\q\\\"b\" \"\" \"x\" \"multi\nline\\\r\nrest\\\nmore\" \"\\\\\" \"\\",
      "a==b != c<=d>=e<f>g = !x ~!~ $~ !!= a-b+c*d/e (f)[g],h",
      "// c\n//! dir\n  //! dir2\nx //! not\n~ //! after invalid\n//!nospace\n//!\t tab\n//!",
      "function endfunction globals local false localx falsey _x x_1 If IF ifx debug\n",
      "a\rb\r\nc\nd\r\r\n\n\"s\r\n\r\"",
      "\"unterminated\nstring to the end",
      std::string("a \"s\0 b\nc", 9),
      std::string("// comment \0 x\n y", 17),
      std::string("'ab\0", 4),
      std::string("\0", 1),
      std::string("\"a\n\0\nb", 6),
      "\x7f\x80\xa8\xff abc\xe4\xb8\xad // \xe4\xb8\xad\n\"\xe4\xb8\xad\"",
  };
  for (const std::string& Text : Cases) ExpectSame(Text, "\"" + Text + "\"");
}

TEST(Lexer, EveryByteBetweenBlanks) {
  for (int B = 1; B < 256; ++B) {
    const std::string Text = std::string("x ") + char(B) + " y " + char(B) + char(B) + "=" + char(B) + "\n";
    ExpectSame(Text, "byte " + std::to_string(B));
  }
}

TEST(Lexer, EveryCorpusScript) {
  const std::filesystem::path Corpus = TORVANE_CORPUS;
  if (!std::filesystem::exists(Corpus / "std")) GTEST_SKIP() << "no corpus at " << Corpus;
  for (const char* Folder : {"std", "maps", "vjass"}) {
    if (!std::filesystem::exists(Corpus / Folder)) continue;
    for (const auto& Entry : std::filesystem::directory_iterator(Corpus / Folder)) {
      if (!Entry.is_regular_file() || Entry.path().extension() != ".j") continue;
      std::ifstream In(Entry.path(), std::ios::binary);
      const std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
      ExpectSame(Text, Entry.path().filename().string());
    }
  }
}

// A line lexed from the state the previous line left gives the pieces that
// lexing from the text's start gives.
TEST(Lexer, LinesStartFromTheStateOfTheLineBefore) {
  const std::string Text = "x = \"a\nb\\\nc\" // d\ny\n";
  const char* Base = Text.data();
  struct Line { size_t Start, Stop; TLexState State, After; };
  for (const Line& L : {Line{0, 7, lsCode, lsString}, Line{7, 10, lsString, lsString},
                        Line{10, 18, lsString, lsCode}, Line{18, 20, lsCode, lsCode}}) {
    TLineLexer Lexer(Base + L.Start, Base + L.Stop, L.State);
    TLexPiece Piece;
    while (Lexer.Next(Piece)) {}
    EXPECT_EQ(Lexer.State(), L.After) << "line at " << L.Start;
  }
  std::string WithNul = std::string("a\0b\nc\n", 6);
  TLineLexer First(WithNul.data(), WithNul.data() + 4, lsCode);
  std::vector<TLexKind> Kinds;
  for (TLexPiece Piece; First.Next(Piece);) Kinds.push_back(Piece.Kind);
  EXPECT_EQ(Kinds, (std::vector<TLexKind>{lkToken, lkEnd, lkUnchecked}));
  EXPECT_EQ(First.State(), lsUnchecked);
}

}  // namespace
}  // namespace torvane::test
