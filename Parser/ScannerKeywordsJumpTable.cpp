#include "ScannerKeywordsJumpTable.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "Scanner.h"
#include "ScannerHandlers.h"

namespace torvane {

namespace {

// A keyword spelling usable as a template argument, so each comparison works
// against constants.
template <size_t N>
struct Spelling {
  char Text[N];
  constexpr Spelling(const char (&Literal)[N]) {
    for (size_t I = 0; I < N; ++I) Text[I] = Literal[I];
  }
  static constexpr uint32_t Length = N - 1;
};

// Compares the word four bytes at a time, then two, then one.
template <Spelling K>
bool Is(const char* Word, uint32_t Length) {
  if (Length != K.Length) return false;
  uint32_t I = 0;
  for (; I + 4 <= K.Length; I += 4)
    if (LoadBytes<uint32_t>(Word + I) != LoadBytes<uint32_t>(K.Text + I)) return false;
  if (I + 2 <= K.Length) {
    if (LoadBytes<uint16_t>(Word + I) != LoadBytes<uint16_t>(K.Text + I)) return false;
    I += 2;
  }
  return I == K.Length || Word[I] == K.Text[I];
}

// Keywords run from two letters ("if", "or") to eleven ("endfunction"):
// words of other lengths are identifiers without a look at the table.
constexpr uint32_t ShortestKeyword = 2, LongestKeyword = 11;

// Every keyword starts with one of these letters: a word that starts with
// another character (a capital, "_", "m", ...) is an identifier, too.
constexpr struct TKeywordStarts {
  bool Is[256] = {};
  constexpr TKeywordStarts() {
    for (char C : std::string_view("acdefgilnorst")) Is[uint8_t(C)] = true;
  }
} KeywordStarts;

#define KEYWORD(Text, Kind)                                                    \
  case HashString(Text):                                                       \
    static_assert(sizeof(Text) - 1 >= ShortestKeyword);                        \
    static_assert(sizeof(Text) - 1 <= LongestKeyword);                         \
    static_assert(KeywordStarts.Is[uint8_t(Text[0])]);                         \
    return Is<Text>(Word, Length) ? Kind : ttIdentifier;

TTokenType Classify(uint8_t H, const char* Word, uint32_t Length) {
  switch (H) {
    KEYWORD("globals", ttGlobals)
    KEYWORD("endglobals", ttEndGlobals)
    KEYWORD("function", ttFunction)
    KEYWORD("endfunction", ttEndFunction)
    KEYWORD("null", ttNull)
    KEYWORD("true", ttTrue)
    case HashString("false"):  // shared with "local"; both five letters long
      static_assert(KeywordStarts.Is['f'] && KeywordStarts.Is['l']);
      if (Is<"false">(Word, Length)) return ttFalse;
      return Is<"local">(Word, Length) ? ttLocal : ttIdentifier;
    KEYWORD("takes", ttTakes)
    KEYWORD("returns", ttReturns)
    KEYWORD("nothing", ttNothing)
    KEYWORD("constant", ttConstant)
    KEYWORD("native", ttNative)
    KEYWORD("type", ttType)
    KEYWORD("extends", ttExtends)
    KEYWORD("array", ttArray)
    KEYWORD("set", ttSet)
    KEYWORD("call", ttCall)
    KEYWORD("and", ttAnd)
    KEYWORD("not", ttNot)
    KEYWORD("or", ttOr)
    KEYWORD("return", ttReturn)
    KEYWORD("if", ttIf)
    KEYWORD("endif", ttEndIf)
    KEYWORD("then", ttThen)
    KEYWORD("else", ttElse)
    KEYWORD("elseif", ttElseIf)
    KEYWORD("loop", ttLoop)
    KEYWORD("endloop", ttEndLoop)
    KEYWORD("exitwhen", ttExitwhen)
    KEYWORD("debug", ttDebug)
    default:
      return ttIdentifier;
  }
}

#undef KEYWORD

static_assert(HashString("false") == HashString("local"));


}  // namespace

void InitKeywords() {}

bool IdentifierProc() {
  const char* Word = Cursor;  // a local copy: the loop keeps it in a register
  uint8_t H = ByteSumStep(0, *Word);
  uint64_t N = NameHashStep(0, *Word);
  for (char C; IsIdentifierChar(C = *++Word);) {
    H = ByteSumStep(H, C);
    N = NameHashStep(N, C);
  }
  Cursor = Word;
  CurrentToken.Token = ttIdentifier;
  CurrentToken.Hash = H;
  CurrentToken.NameHash = NameHashFinish(N);
  CurrentToken.Stop = Word;
  const uint32_t Length = uint32_t(Word - CurrentToken.Start);
  if (Length >= ShortestKeyword && Length <= LongestKeyword &&
      KeywordStarts.Is[uint8_t(*CurrentToken.Start)])
    CurrentToken.Token = Classify(H, CurrentToken.Start, Length);
  return true;
}

}  // namespace torvane
