// Token kinds of the JASS scanner and their display names.
#pragma once

#include <cstdint>

namespace torvane {

// Kinds of tokens. The order is fixed: diagnostics store kinds by ordinal,
// and the keywords are exactly ttGlobals..ttDebug.
enum TTokenType : uint8_t {
  ttNone,            // before the first token, and after a run of invalid characters
  ttExpression,      // never scanned; names a missing expression
  ttLine,            // a line break: LF, CR or CR LF
  ttEnd,             // the terminating NUL of the root document
  ttIdentifier,
  ttNumber,
  ttOctal,
  ttReal,
  ttHex,
  ttRawId,
  ttString,
  ttColon,           // never scanned
  ttComma,
  ttSemicolon,       // never scanned
  ttCurlyOpen,       // never scanned
  ttCurlyClose,      // never scanned
  ttParentOpen,
  ttParentClose,
  ttSquareOpen,
  ttSquareClose,
  ttAssign,
  ttEqual,
  ttNotEqual,
  ttLess,
  ttLessOrEqual,
  ttGreater,
  ttGreaterOrEqual,
  ttAdd,
  ttSub,
  ttDiv,
  ttMul,
  ttMod,             // "%", the integer remainder
  ttGlobals,
  ttEndGlobals,
  ttFunction,
  ttEndFunction,
  ttNull,
  ttTrue,
  ttFalse,
  ttTakes,
  ttReturns,
  ttNothing,
  ttConstant,
  ttNative,
  ttType,
  ttExtends,
  ttArray,
  ttSet,
  ttCall,
  ttAnd,
  ttNot,
  ttOr,
  ttReturn,
  ttLocal,
  ttIf,
  ttEndIf,
  ttThen,
  ttElse,
  ttElseIf,
  ttLoop,
  ttEndLoop,
  ttExitwhen,
  ttDebug,
};

inline constexpr int TokenTypeCount = ttDebug + 1;
inline constexpr TTokenType FirstKeyword = ttGlobals;

// Display names, quoted by the diagnostics; a keyword's name is its spelling.
extern const char* const TokenNames[];

// The byte sum of a word modulo 256: the Hash of its token, on which the
// keyword table dispatches. Fold in each byte with ByteSumStep.
constexpr uint8_t ByteSumStep(uint8_t Sum, char C) { return uint8_t(Sum + uint8_t(C)); }
constexpr uint8_t ByteSum(const char* Start, const char* Stop) {
  uint8_t Sum = 0;
  for (; Start < Stop; ++Start) Sum = ByteSumStep(Sum, *Start);
  return Sum;
}
// HashString is the byte sum of the NUL-terminated Name.
constexpr uint8_t HashString(const char* Name) {
  uint8_t Sum = 0;
  for (; *Name; ++Name) Sum = ByteSumStep(Sum, *Name);
  return Sum;
}

// The name hash that indexes the scopes' tables: much stronger than the byte
// sum, and built by the scanner in the same pass over a word. It takes the
// name eight bytes at a time, the first byte lowest and a shorter last group
// filled with zeros: start from 0, fold in each group with NameHashWord, end
// with NameHashFinish.
constexpr uint64_t NameHashWord(uint64_t Hash, uint64_t Word) {
  return (Hash ^ Word) * 0x9E3779B97F4A7C15ull;
}
constexpr uint32_t NameHashFinish(uint64_t Hash) {
  Hash ^= Hash >> 29;
  return uint32_t((Hash * 0xBF58476D1CE4E5B9ull) >> 32);
}
constexpr uint32_t HashName(const char* Start, const char* Stop) {
  uint64_t Hash = 0;
  while (Start < Stop) {
    uint64_t Word = 0;
    for (int I = 0; I < 8 && Start < Stop; ++I, ++Start) Word |= uint64_t(uint8_t(*Start)) << (8 * I);
    Hash = NameHashWord(Hash, Word);
  }
  return NameHashFinish(Hash);
}

}  // namespace torvane
