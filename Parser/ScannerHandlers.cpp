#include "ScannerHandlers.h"

#include "Scanner.h"
#include "ScannerKeywordsJumpTable.h"
#include "WordScan.h"

namespace torvane {

TORVANE_CHECK_LOCAL TReadPassed ReadPassed = nullptr;
TORVANE_CHECK_LOCAL void* ReadPassedUser = nullptr;
TORVANE_CHECK_LOCAL const char* ReadMark = nullptr;

namespace {

bool Produce(TTokenType Token) {
  CurrentToken.Token = Token;
  CurrentToken.Stop = Cursor;
  return true;
}

// A number that runs straight into identifier characters: one identifier
// token over the whole run, carrying the hash of its text.
bool RunOnIdentifier() {
  while (IsIdentifierChar(*Cursor)) ++Cursor;
  CurrentToken.Hash = ByteSum(CurrentToken.Start, Cursor);
  CurrentToken.NameHash = HashName(CurrentToken.Start, Cursor);
  Produce(ttIdentifier);
  ReportHere(eiNumInIdent);
  return true;
}

// Identifier characters at Cursor, right after a number of kind Kind: a
// keyword there is the next token, as the game reads it ("if x==1then", as
// optimisers write), and the number ends before it, reported as Problem
// when Bad; anything else runs the number on into one identifier.
[[gnu::noinline]] bool NumberBeforeWord(TTokenType Kind, bool Bad, TErrorType Problem) {
  if (KeywordAt(Cursor) == ttIdentifier) return RunOnIdentifier();
  Produce(Kind);
  if (Bad) ReportHere(Problem);
  return true;
}

// The same after a real: anything but a keyword belongs to it, reported.
[[gnu::noinline]] bool RealBeforeWord() {
  Produce(ttReal);
  if (KeywordAt(Cursor) != ttIdentifier) return true;
  while (IsIdentifierChar(*Cursor)) ++Cursor;
  CurrentToken.Stop = Cursor;
  ReportHere(eiInvalidReal);
  return true;
}

// Entered on the ".".
bool RealTail() {
  ++Cursor;
  while (IsDigit(*Cursor)) ++Cursor;
  if (IsIdentifierChar(*Cursor)) return RealBeforeWord();
  return Produce(ttReal);
}

// Entered on the prefix: "$", or the "x" or "X" after a "0".
bool HexTail() {
  ++Cursor;
  const bool Bad = !IsHexDigit(*Cursor);
  while (IsHexDigit(*Cursor)) ++Cursor;
  if (IsIdentifierChar(*Cursor)) return NumberBeforeWord(ttHex, Bad, eiInvalidHex);
  Produce(ttHex);
  if (Bad) ReportHere(eiInvalidHex);
  return true;
}

// The bytes that end a raw id's plain characters: a line end, the closing
// quote, and the backslash of an escape.
constexpr struct TRawIdStops {
  bool Is[256] = {};
  constexpr TRawIdStops() {
    for (char C : {'\0', '\n', '\r', '\'', '\\'}) Is[uint8_t(C)] = true;
  }
} RawIdStops;

// Moves Cursor past the line break it is on (CR LF is one) and starts the
// next line: the one step for every line break, in strings too.
void SkipLineBreak() {
  if (*Cursor++ == '\r' && *Cursor == '\n') ++Cursor;
  ++CurrentToken.Line;
  CurrentToken.LineStart = Cursor;
}

bool LineBreak() {
  CurrentToken.Token = ttLine;
  CurrentToken.Start = CurrentToken.LineStart;
  CurrentToken.Stop = Cursor;
  SkipLineBreak();
  if (ReadPassed && uintptr_t(Cursor) >= uintptr_t(ReadMark)) ReadPassed(ReadPassedUser, Cursor);
  return true;
}

bool OneOrTwo(TTokenType One, TTokenType Two) {
  ++Cursor;
  if (*Cursor == '=') {
    ++Cursor;
    return Produce(Two);
  }
  return Produce(One);
}

bool Single(TTokenType Token) {
  ++Cursor;
  return Produce(Token);
}

}  // namespace

bool NullProc() {
  TDocumentInfo* Child = CurrentDocumentInfo;
  if (!Child->Owner) return Produce(ttEnd);
  // End of a child: resume in the owner right after the directive.
  CurrentToken.Line = Child->Line;
  CurrentToken.LineStart = Child->LineStart;
  Cursor = Child->Stop;
  CurrentDocumentInfo = Child->Owner;
  CurrentToken.Document = Child->Owner;
  LeaveChild(Child);
  return false;
}

bool LineFeedProc() { return LineBreak(); }
bool CarrigeReturnProc() { return LineBreak(); }

bool WhiteProc() {
  while (IsWhite(*Cursor)) ++Cursor;
  return false;
}

bool UnknownProc() {
  ++Cursor;
  while (CharHandlers[uint8_t(*Cursor)] == UnknownProc) ++Cursor;
  CurrentToken.Stop = Cursor;
  CurrentToken.Token = ttNone;
  ReportWithText(eiInvalidChars, CurrentToken);
  return false;
}

bool EqualProc() { return OneOrTwo(ttAssign, ttEqual); }
bool LessProc() { return OneOrTwo(ttLess, ttLessOrEqual); }
bool GreaterProc() { return OneOrTwo(ttGreater, ttGreaterOrEqual); }

bool ExclamationProc() {
  if (Cursor[1] == '=') {
    Cursor += 2;
    return Produce(ttNotEqual);
  }
  // The "!" heads a run of invalid characters.
  return UnknownProc();
}

bool CommaProc() { return Single(ttComma); }
bool ParentOpenProc() { return Single(ttParentOpen); }
bool ParentCloseProc() { return Single(ttParentClose); }
bool SquareOpenProc() { return Single(ttSquareOpen); }
bool SquareCloseProc() { return Single(ttSquareClose); }
bool AddProc() { return Single(ttAdd); }
bool SubProc() { return Single(ttSub); }
bool MulProc() { return Single(ttMul); }
bool ModProc() { return Single(ttMod); }

// ---- Literals --------------------------------------------------------------

bool NumProc() {
  ++Cursor;
  while (IsDigit(*Cursor)) ++Cursor;
  if (IsIdentifierChar(*Cursor)) return NumberBeforeWord(ttNumber, false, eiNumInIdent);
  if (*Cursor == '.') return RealTail();
  return Produce(ttNumber);
}

bool ZeroProc() {
  ++Cursor;
  char C = *Cursor;
  if (C == '.') return RealTail();
  if (C == 'x' || C == 'X') return HexTail();
  if (!IsIdentifierChar(C)) return Produce(ttNumber);
  if (!IsDigit(C)) return NumberBeforeWord(ttNumber, false, eiNumInIdent);
  while (IsOctalDigit(*Cursor)) ++Cursor;
  bool Bad = IsDigit(*Cursor);
  while (IsDigit(*Cursor)) ++Cursor;
  if (IsIdentifierChar(*Cursor)) return NumberBeforeWord(ttOctal, Bad, eiInvalidOctal);
  Produce(ttOctal);
  if (Bad) ReportHere(eiInvalidOctal);
  return true;
}

bool RealProc() { return RealTail(); }
bool HexProc() { return HexTail(); }

bool RawIdProc() {
  ++Cursor;
  CurrentToken.Token = ttRawId;
  uint32_t Count = 0;
  for (;; ++Count, ++Cursor) {
    char C = *Cursor;
    if (RawIdStops.Is[uint8_t(C)]) [[unlikely]] {
      if (C != '\\') break;
      // An escape is one character of the raw id, as in a string.
      if (IsEscapeChar(Cursor[1])) ++Cursor;
    }
    // White space belongs to a raw id while at most four characters have been
    // read; once five have, white space ends it, unterminated.
    if (Count > 4 && IsWhite(C)) {
      CurrentToken.Stop = Cursor;
      ReportHere(eiUnterminatedRawId);
      return true;
    }
  }
  if (*Cursor == '\'') {
    ++Cursor;
    CurrentToken.Stop = Cursor;
    if (Count != 1 && Count != 4) {
      TErrorInfo* Error = TErrorInfo::Create(eiInvalidRawId);
      Error->RawIdLength = Count;
      Error->Report();
    }
    return true;
  }
  CurrentToken.Stop = Cursor;
  ReportHere(eiUnterminatedRawId);
  return true;
}

// Reports a string literal, just ended, whose value holds more than
// MaxStringBytes bytes; each of its Escapes is one byte of the value.
[[gnu::noinline]] static void CheckStringLength(uint32_t Escapes) {
  const uint32_t Bytes = CurrentToken.Length() - 2 - Escapes;
  if (Bytes <= MaxStringBytes) return;
  TErrorInfo* Error = TErrorInfo::Create(eiStringTooLong);
  Error->ByteCount = Bytes;
  Error->Report();
}

bool StringProc() {
  ++Cursor;
  CurrentToken.Token = ttString;
  uint32_t Escapes = 0;
  for (;;) {
    Cursor = SkipStringText(Cursor);
    switch (*Cursor) {
      case '\0':
        // The line counter stays where the text ends, for the end token; the
        // diagnostic is placed at the opening quote all the same.
        CurrentToken.Stop = Cursor;
        ReportHere(eiUnterminatedString);
        return true;
      case '"':
        ++Cursor;
        CurrentToken.Stop = Cursor;
        if (uint64_t(Cursor - CurrentToken.Start) > MaxStringBytes + 2) [[unlikely]]
          CheckStringLength(Escapes);
        return true;
      case '\n':
      case '\r':
        SkipLineBreak();
        break;
      case '\\': {
        const char* Backslash = Cursor++;
        char E = *Cursor;
        if (E == '\0') break;
        if (IsEscapeChar(E)) {
          ++Cursor;
          ++Escapes;
          break;
        }
        // Report over the backslash and the character, then resume the string.
        TTokenInfo Escape = CurrentToken;
        Escape.Start = Backslash;
        Escape.Stop = Cursor + 1;
        TErrorInfo* Error = TErrorInfo::Create(eiInvalidStringEscape, Escape);
        Error->EscapeChar = E;
        Error->Report();
        if (E == '\n' || E == '\r')
          SkipLineBreak();
        else
          ++Cursor;
        break;
      }
      default:
        ++Cursor;
    }
  }
}

}  // namespace torvane
