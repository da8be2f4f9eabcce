// The scanner's token boundaries, a line at a time, for colouring an editor's
// text. It reports no diagnostics, opens no child documents and touches none
// of the check's state, so it runs beside a check on any thread, and it
// starts from any line whose state is known.
#pragma once

#include <cstdint>

#include "Tokens.h"

namespace torvane {

// What a stretch of a line is to the scanner.
enum TLexKind : uint8_t {
  lkBlank,      // white space, and the line break
  lkToken,      // a token of the kind in Token; a string's text between its escapes too
  lkComment,
  lkDirective,  // a "//!" comment that opens a child document
  lkInvalid,    // a run of invalid characters
  lkEscape,     // a valid escape inside a string
  lkBadEscape,  // an invalid escape inside a string
  lkEnd,        // a NUL byte: the check ends there
  lkUnchecked,  // the text after such a NUL
};

// Where a line starts: in code, inside a string opened on an earlier line,
// or after a NUL.
enum TLexState : uint8_t { lsCode, lsString, lsUnchecked };

// One piece of a line: [Start, Stop).
struct TLexPiece {
  const char* Start = nullptr;
  const char* Stop = nullptr;
  TLexKind Kind = lkBlank;
  TTokenType Token = ttNone;  // for lkToken
};

// TLineLexer splits the line [Start, Stop) into pieces, in order. The line
// ends with its line break (LF, CR or CR LF); a line without one is the last
// of the text. A token the scanner would scan as one is one piece (a string
// as its text and escapes), and its kind is the scanner's.
class TLineLexer {
 public:
  // TextStart: the line is the first of its text, where a UTF-8 byte-order
  // mark is white space.
  TLineLexer(const char* Start, const char* Stop, TLexState State, bool TextStart = false);

  // Next fills Piece with the next piece of the line and tells whether
  // there was one.
  bool Next(TLexPiece& Piece);
  // The state the next line starts in, once Next has returned false.
  TLexState State() const { return FState; }

 private:
  char At(const char* P) const { return P < FStop ? *P : '\0'; }
  void Push(const char* Stop, TLexKind Kind, TTokenType Token = ttNone);
  void Scan();
  void ScanString(const char* From);
  void ScanNumber();
  void Word(const char* Stop);
  void Token(const char* Stop, TTokenType Token) { Push(Stop, lkToken, Token); }

  const char* FCursor;
  const char* FStop;
  TLexState FState;
  TTokenType FPrevious = ttLine;  // the last token, for the directive rule
  TLexPiece FPending[3];
  int FCount = 0, FTaken = 0;
};

}  // namespace torvane
