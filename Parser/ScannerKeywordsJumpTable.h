// Words: identifiers and the 31 keywords, told apart by one table slot,
// chosen by the word's byte sum and second byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Scanner.h"
#include "ScannerHandlers.h"
#include "WordScan.h"

namespace torvane {

// Handler for letters and "_": scans a word, sets its Hash, NameHash and kind.
bool IdentifierProc();
// The hash dispatch needs no set-up.
void InitKeywords();

namespace keywords {

struct TKeyword {
  const char* Text;
  TTokenType Kind;
};

inline constexpr TKeyword Keywords[] = {
    {"globals", ttGlobals},   {"endglobals", ttEndGlobals}, {"function", ttFunction},
    {"endfunction", ttEndFunction}, {"null", ttNull},     {"true", ttTrue},
    {"false", ttFalse},       {"takes", ttTakes},           {"returns", ttReturns},
    {"nothing", ttNothing},   {"constant", ttConstant},     {"native", ttNative},
    {"type", ttType},         {"extends", ttExtends},       {"array", ttArray},
    {"set", ttSet},           {"call", ttCall},             {"and", ttAnd},
    {"not", ttNot},           {"or", ttOr},                 {"return", ttReturn},
    {"local", ttLocal},       {"if", ttIf},                 {"endif", ttEndIf},
    {"then", ttThen},         {"else", ttElse},             {"elseif", ttElseIf},
    {"loop", ttLoop},         {"endloop", ttEndLoop},       {"exitwhen", ttExitwhen},
    {"debug", ttDebug},
};
static_assert(std::size(Keywords) == TokenTypeCount - FirstKeyword, "every keyword once");

// A word's slot in the table: its byte sum and its second byte, which tell
// the keywords apart (the byte sum alone does not: "false" and "local").
inline constexpr uint32_t SlotCount = 128;
constexpr uint32_t SlotOf(uint8_t Sum, uint64_t Head) {
  return (Sum + 34 * uint32_t((Head >> 8) & 0xFF)) & (SlotCount - 1);
}

// Each keyword's first sixteen bytes, as ScanWord gives a word's Head, in
// its slot; a word is that keyword when its head is the slot's.
struct TKeywordTable {
  uint64_t Head[SlotCount][2] = {};
  TTokenType Kind[SlotCount] = {};
  constexpr TKeywordTable() {
    for (TTokenType& K : Kind) K = ttIdentifier;
    for (const TKeyword& Keyword : Keywords) {
      uint64_t H[2] = {0, 0};
      uint8_t Sum = 0;
      for (int I = 0; Keyword.Text[I]; ++I) {
        H[I / 8] |= uint64_t(uint8_t(Keyword.Text[I])) << (8 * (I % 8));
        Sum = ByteSumStep(Sum, Keyword.Text[I]);
      }
      const uint32_t Slot = SlotOf(Sum, H[0]);
      if (Kind[Slot] != ttIdentifier) throw "two keywords in one slot";
      Head[Slot][0] = H[0];
      Head[Slot][1] = H[1];
      Kind[Slot] = Keyword.Kind;
    }
  }
};
inline constexpr TKeywordTable KeywordTable;

}  // namespace keywords

// The kind of a scanned word: its keyword's, or ttIdentifier.
inline TTokenType KindOfWord(const TWordScan& Word) {
  using namespace keywords;
  // A word longer than sixteen bytes has no zero in its head and matches no slot.
  const uint32_t Slot = SlotOf(Word.Sum, Word.Head[0]);
  // Whether a word is a keyword is hard to foretell: chosen without a branch.
  const uint64_t Differ = (Word.Head[0] ^ KeywordTable.Head[Slot][0]) |
                          (Word.Head[1] ^ KeywordTable.Head[Slot][1]);
  const uint8_t Same = uint8_t(-uint8_t(Differ == 0));
  return TTokenType((KeywordTable.Kind[Slot] & Same) | (ttIdentifier & ~Same));
}

// Scans the word at Cursor into CurrentToken: its end, Hash, NameHash and kind.
TORVANE_READS_PAST_END inline void ScanWordToken() {
  const TWordScan Word = ScanWord(Cursor);
  Cursor = Word.Stop;
  CurrentToken.Stop = Word.Stop;
  CurrentToken.Hash = Word.Sum;
  CurrentToken.NameHash = Word.NameHash;
  CurrentToken.Token = KindOfWord(Word);
}

// The keyword that starts at P and ends where identifier characters end,
// or ttIdentifier.
TORVANE_READS_PAST_END inline TTokenType KeywordAt(const char* P) { return KindOfWord(ScanWord(P)); }

}  // namespace torvane
