// Character handlers: entered through CharHandlers with Cursor on their byte.
// Each returns true after producing a token, false to let Next scan on.
#pragma once

#include <cstdint>

#include "Tokens.h"

namespace torvane {

struct TDocumentInfo;

// Character classes of the scanner.
inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }
inline bool IsOctalDigit(char C) { return C >= '0' && C <= '7'; }
inline bool IsHexDigit(char C) {
  return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}
inline constexpr struct TIdentifierChars {
  bool Is[256] = {};
  constexpr TIdentifierChars() {
    for (int C = 0; C < 256; ++C)
      Is[C] = (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
  }
} IdentifierChars;
inline bool IsIdentifierChar(char C) { return IdentifierChars.Is[uint8_t(C)]; }
// The bytes that start a word: letters and "_" (IdentifierProc's bytes in CharHandlers).
inline constexpr struct TWordStarts {
  bool Is[256] = {};
  constexpr TWordStarts() {
    for (int C = 0; C < 256; ++C) Is[C] = IdentifierChars.Is[C] && !(C >= '0' && C <= '9');
  }
} WordStarts;
// The bytes that are a token by themselves, with that token; ttNone for the
// others. They are the bytes whose handler is Single.
inline constexpr struct TSingleTokens {
  TTokenType Token[256] = {};
  constexpr TSingleTokens() {
    Token[uint8_t(',')] = ttComma;
    Token[uint8_t('(')] = ttParentOpen;
    Token[uint8_t(')')] = ttParentClose;
    Token[uint8_t('[')] = ttSquareOpen;
    Token[uint8_t(']')] = ttSquareClose;
    Token[uint8_t('+')] = ttAdd;
    Token[uint8_t('-')] = ttSub;
    Token[uint8_t('*')] = ttMul;
    Token[uint8_t('%')] = ttMod;
  }
} SingleTokens;
inline bool IsLineEnd(char C) { return C == '\0' || C == '\n' || C == '\r'; }
// Every control byte but NUL, LF and CR, and the space.
inline bool IsWhite(char C) { return C != '\0' && uint8_t(C) <= 32 && C != '\n' && C != '\r'; }
// Text, or the byte after the UTF-8 byte-order mark it starts with: the
// game takes the mark for white space.
inline const char* SkipByteOrderMark(const char* Text) {
  const bool Mark = uint8_t(Text[0]) == 0xEF && uint8_t(Text[1]) == 0xBB && uint8_t(Text[2]) == 0xBF;
  return Mark ? Text + 3 : Text;
}
// The escapes of a string literal, and of a raw id: a backslash and one of
// these characters.
inline bool IsEscapeChar(char C) {
  return C == '\\' || C == '"' || C == 'b' || C == 'f' || C == 'n' || C == 'r' || C == 't';
}

// NullProc calls LeaveChild when the scanner leaves Child's text.
void LeaveChild(TDocumentInfo* Child);

bool NullProc();
bool LineFeedProc();
bool CarrigeReturnProc();
bool WhiteProc();
bool UnknownProc();
bool EqualProc();
bool ExclamationProc();
bool LessProc();
bool GreaterProc();
bool CommaProc();
bool ParentOpenProc();
bool ParentCloseProc();
bool SquareOpenProc();
bool SquareCloseProc();
bool AddProc();
bool SubProc();
bool MulProc();
bool ModProc();

// Literals.
bool NumProc();
bool ZeroProc();
bool RealProc();
bool HexProc();
bool RawIdProc();
bool StringProc();

}  // namespace torvane
