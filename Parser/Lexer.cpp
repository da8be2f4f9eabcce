#include "Lexer.h"

#include <cstring>
#include <string_view>

#include "ScannerHandlers.h"

namespace torvane {

namespace {

// The bytes the scanner has no handler for: each starts or continues a run
// of invalid characters ("!" starts one when no "=" follows, but never
// continues one).
constexpr struct TInvalidChars {
  bool Is[256] = {};
  constexpr TInvalidChars() {
    for (int C = 0; C < 256; ++C) Is[C] = C > 32 && !IdentifierChars.Is[C];
    for (char C : std::string_view(".$\"'/=!<>,()[]+-*%")) Is[uint8_t(C)] = false;
  }
} InvalidChars;

// A keyword's kind, or ttIdentifier: the keywords' names are their
// spellings, looked up by their length and first letter (at most three
// keywords share both: "true", "type" and "then").
TTokenType KeywordOrIdentifier(const char* Word, size_t Length) {
  static const struct TKeywords {
    uint8_t Kinds[12][26][3] = {};
    TKeywords() {
      for (int Kind = FirstKeyword; Kind < TokenTypeCount; ++Kind) {
        uint8_t* Slot = Kinds[std::strlen(TokenNames[Kind])][TokenNames[Kind][0] - 'a'];
        while (*Slot) ++Slot;
        *Slot = uint8_t(Kind);
      }
    }
  } Keywords;
  if (Length < 2 || Length > 11 || *Word < 'a' || *Word > 'z') return ttIdentifier;
  for (const uint8_t Kind : Keywords.Kinds[Length][*Word - 'a'])
    if (Kind && std::memcmp(TokenNames[Kind], Word, Length) == 0) return TTokenType(Kind);
  return ttIdentifier;
}

}  // namespace

TLineLexer::TLineLexer(const char* Start, const char* Stop, TLexState State, bool TextStart)
    : FCursor(Start), FStop(Stop), FState(State) {
  if (TextStart && State == lsCode && Stop - Start >= 3 && SkipByteOrderMark(Start) != Start)
    Push(Start + 3, lkBlank);
}

bool TLineLexer::Next(TLexPiece& Piece) {
  while (FTaken == FCount) {  // a scan may end a string without a piece
    FTaken = FCount = 0;
    if (FCursor >= FStop) return false;
    Scan();
  }
  Piece = FPending[FTaken++];
  return true;
}

void TLineLexer::Push(const char* Stop, TLexKind Kind, TTokenType Token) {
  if (Stop == FCursor) return;
  FPending[FCount++] = {FCursor, Stop, Kind, Token};
  FCursor = Stop;
}

void TLineLexer::Scan() {
  if (FState == lsUnchecked) return Push(FStop, lkUnchecked);
  if (FState == lsString) return ScanString(FCursor);
  const char* P = FCursor;
  const char C = *P;
  if (C == '\0') {
    Push(P + 1, lkEnd);
    FState = lsUnchecked;
    return;
  }
  if (C == '\n' || C == '\r') {
    P += C == '\r' && At(P + 1) == '\n' ? 2 : 1;
    FPrevious = ttLine;
    return Push(P, lkBlank);
  }
  if (IsWhite(C)) {
    while (IsWhite(At(P))) ++P;
    return Push(P, lkBlank);
  }
  if (IsIdentifierChar(C) && !IsDigit(C)) {
    while (IsIdentifierChar(At(P))) ++P;
    return Word(P);
  }
  if (IsDigit(C) || C == '.' || C == '$') return ScanNumber();
  switch (C) {
    case '"':
      return ScanString(P + 1);
    case '\'': {
      ++P;
      for (uint32_t Count = 0;; ++Count, ++P) {
        const char D = At(P);
        if (IsLineEnd(D) || D == '\'') break;
        if (D == '\\' && IsEscapeChar(At(P + 1))) ++P;
        if (Count > 4 && IsWhite(D)) return Token(P, ttRawId);  // unterminated
      }
      if (At(P) == '\'') ++P;
      return Token(P, ttRawId);
    }
    case '/': {
      if (At(P + 1) != '/') return Token(P + 1, ttDiv);
      const bool Directive = At(P + 2) == '!' && (FPrevious == ttLine || FPrevious == ttNone) && IsWhite(At(P + 3));
      while (!IsLineEnd(At(P))) ++P;
      return Push(P, Directive ? lkDirective : lkComment);
    }
    case '=': return Token(P + (At(P + 1) == '=' ? 2 : 1), At(P + 1) == '=' ? ttEqual : ttAssign);
    case '<': return Token(P + (At(P + 1) == '=' ? 2 : 1), At(P + 1) == '=' ? ttLessOrEqual : ttLess);
    case '>': return Token(P + (At(P + 1) == '=' ? 2 : 1), At(P + 1) == '=' ? ttGreaterOrEqual : ttGreater);
    case '!':
      if (At(P + 1) == '=') return Token(P + 2, ttNotEqual);
      break;
    case ',': return Token(P + 1, ttComma);
    case '(': return Token(P + 1, ttParentOpen);
    case ')': return Token(P + 1, ttParentClose);
    case '[': return Token(P + 1, ttSquareOpen);
    case ']': return Token(P + 1, ttSquareClose);
    case '+': return Token(P + 1, ttAdd);
    case '-': return Token(P + 1, ttSub);
    case '*': return Token(P + 1, ttMul);
    case '%': return Token(P + 1, ttMod);
    default: break;
  }
  ++P;
  while (P < FStop && InvalidChars.Is[uint8_t(*P)]) ++P;
  FPrevious = ttNone;
  Push(P, lkInvalid);
}

void TLineLexer::Word(const char* Stop) {
  FPrevious = KeywordOrIdentifier(FCursor, size_t(Stop - FCursor));
  Token(Stop, FPrevious);
}

// Decimal, octal, hexadecimal and real numbers, and a number that runs on
// into identifier characters, which the scanner takes as one identifier.
void TLineLexer::ScanNumber() {
  const char* P = FCursor;
  // Identifier characters right after a number, unless they are a keyword,
  // which starts the next token.
  const auto RunsOn = [&] {
    const char* Q = P;
    while (IsIdentifierChar(At(Q))) ++Q;
    return Q != P && KeywordOrIdentifier(P, size_t(Q - P)) == ttIdentifier;
  };
  const auto RunOn = [&] {
    while (IsIdentifierChar(At(P))) ++P;
    FPrevious = ttIdentifier;
    Token(P, ttIdentifier);
  };
  const auto Real = [&] {  // on the "."
    ++P;
    while (IsDigit(At(P))) ++P;
    if (RunsOn())
      while (IsIdentifierChar(At(P))) ++P;  // reported, but one token all the same
    FPrevious = ttReal;
    Token(P, ttReal);
  };
  const auto Hex = [&] {  // on the "$", or the "x" of "0x"
    ++P;
    while (IsHexDigit(At(P))) ++P;
    if (RunsOn()) return RunOn();
    FPrevious = ttHex;
    Token(P, ttHex);
  };
  if (*P == '.') return Real();
  if (*P == '$') return Hex();
  if (*P != '0') {
    while (IsDigit(At(P))) ++P;
    if (RunsOn()) return RunOn();
    if (At(P) == '.') return Real();
    FPrevious = ttNumber;
    return Token(P, ttNumber);
  }
  ++P;
  const char C = At(P);
  if (C == '.') return Real();
  if (C == 'x' || C == 'X') return Hex();
  if (!RunsOn()) {
    FPrevious = ttNumber;
    return Token(P, ttNumber);
  }
  while (IsDigit(At(P))) ++P;
  if (RunsOn()) return RunOn();
  FPrevious = ttOctal;
  Token(P, ttOctal);
}

// From is past the opening quote, or the start of a line inside a string.
// Pushes the text up to the next escape (and the escape), or to the closing
// quote, a NUL or the line's end.
void TLineLexer::ScanString(const char* From) {
  FState = lsCode;
  FPrevious = ttString;
  for (const char* P = From;;) {
    const char C = At(P);
    if (C == '"') return Token(P + 1, ttString);
    if (C == '\0') {
      if (P == FStop) FState = lsString;  // the line ends, the string does not
      return Token(P, ttString);
    }
    if (C == '\n' || C == '\r') {
      P += C == '\r' && At(P + 1) == '\n' ? 2 : 1;
      continue;
    }
    if (C != '\\') {
      ++P;
      continue;
    }
    const char E = At(P + 1);
    if (E == '\0') {
      ++P;
      continue;
    }
    Token(P, ttString);
    // An invalid escape of a line break runs on over the whole break.
    const char* Stop = P + 2;
    Push(Stop, IsEscapeChar(E) ? lkEscape : lkBadEscape);
    if (E == '\r' && At(Stop) == '\n') Push(Stop + 1, lkToken, ttString);
    FState = lsString;  // the string goes on after the escape
    return;
  }
}

}  // namespace torvane
