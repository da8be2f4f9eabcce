#include "BodyEnd.h"

#include <string_view>

#include "ScannerHandlers.h"
#include "WordScan.h"

namespace torvane {

namespace {

// Whether the word at P is Keyword, all of it. A NUL ends the comparison.
bool IsWord(const char* P, const char* Keyword) {
  for (; *Keyword; ++P, ++Keyword)
    if (*P != *Keyword) return false;
  return !IsIdentifierChar(*P);
}

// The mark of a line whose first byte other than spaces and tabs is at P,
// if it has one.
bool MarkOf(const char*& P, TLineMarkKind& Kind) {
  while (IsWhite(*P)) ++P;
  Kind = lmElsewhere;
  switch (*P) {
    case 'e':
      Kind = lmEndFunction;
      return IsWord(P, "endfunction");
    case 'f':
      return IsWord(P, "function");
    case 'n':
      return IsWord(P, "native");
    case 'g':
      return IsWord(P, "globals");
    case 'c':
      // A "constant" local is a mistake, and "constant function" ends a body.
      return IsWord(P, "constant");
    case '/':
      return P[1] == '/' && P[2] == '!' && IsWhite(P[3]);
    default:
      return false;
  }
}

// The bytes worth a look at a line's start: the first bytes of the words
// above, and the control bytes that may be white space.
constexpr struct TFirstBytes {
  bool Is[256] = {};
  constexpr TFirstBytes() {
    for (char C : std::string_view("efngc/")) Is[uint8_t(C)] = true;
    for (int C = 1; C < 32; ++C) Is[C] = C != '\n' && C != '\r';
  }
} FirstBytes;

// Of the 64 bytes at an aligned Window, one bit each: the line breaks and
// NULs, and the bytes other than spaces and tabs.
struct TWindow {
  uint64_t Breaks;
  uint64_t Solid;
};

TORVANE_READS_PAST_END inline TWindow Look(const char* Window) {
  TWindow W{0, 0};
#if defined(__SSE2__)
  for (int I = 0; I < 4; ++I) {
    const __m128i V = _mm_load_si128(reinterpret_cast<const __m128i*>(Window + 16 * I));
    const __m128i Blank = _mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(V, _mm_set1_epi8('\t')));
    W.Breaks |= uint64_t(uint32_t(_mm_movemask_epi8(LineEndBytes(V)))) << (16 * I);
    W.Solid |= uint64_t(uint32_t(_mm_movemask_epi8(Blank)) ^ 0xFFFF) << (16 * I);
  }
#else
  for (int I = 0; I < 64; ++I) {
    W.Breaks |= uint64_t(IsLineEnd(Window[I])) << I;
    W.Solid |= uint64_t(Window[I] != ' ' && Window[I] != '\t') << I;
  }
#endif
  return W;
}

}  // namespace

// The 64-byte windows are aligned, so that none reaches past the page that
// holds the text's NUL; their bytes outside the stretch are not taken for
// line breaks. A line's first byte other than blanks is looked at only when
// it may start a mark.
TORVANE_READS_PAST_END uint32_t MarkLines(const char* Text, uint32_t From, uint32_t To,
                                          std::vector<TLineMark>& Marks) {
  auto Aligned = [](const char* P) {
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(P) & ~uintptr_t(63));
  };
  const char* const Stop = Text + To;
  const char* Window = Aligned(Text + From);
  TWindow W = Look(Window);
  W.Breaks &= ~uint64_t(0) << (Text + From - Window);
  uint32_t Breaks = 0;
  // A line whose first byte other than blanks is still to be found: its
  // start, and where the blanks go on from.
  const char* Open = nullptr;
  const char* Seek = nullptr;
  if (From == 0 || Text[From - 1] == '\n' || (Text[From - 1] == '\r' && Text[From] != '\n'))
    Open = Seek = Text + From;
  for (;;) {
    if (Open) {
      const unsigned Skip = unsigned(Seek - Window);
      const uint64_t After = Skip < 64 ? W.Solid & (~uint64_t(0) << Skip) : 0;
      if (!After) {
        Window += 64;
        W = Look(Window);
        Seek = Window;
        continue;
      }
      const char* First = Window + __builtin_ctzll(After);
      TLineMarkKind Kind;
      if (FirstBytes.Is[uint8_t(*First)] && MarkOf(First, Kind))
        Marks.push_back({uint32_t(First - Text), uint32_t(Open - Text), Breaks, Kind});
      Open = nullptr;
      // The search went on past the stretch's end for the line's first byte.
      if (Window > Stop) return Breaks;
    }
    while (!W.Breaks) {
      Window += 64;
      if (Window >= Stop) return Breaks;
      W = Look(Window);
    }
    const char* Break = Window + __builtin_ctzll(W.Breaks);
    W.Breaks &= W.Breaks - 1;
    if (Break >= Stop) return Breaks;
    if (!*Break) {
      // The check ends at a NUL: no body ends after it.
      Marks.push_back({uint32_t(Break - Text), uint32_t(Break - Text), Breaks, lmElsewhere});
      return Breaks;
    }
    // CR LF is one line break, counted at its LF.
    if (*Break == '\r' && Break[1] == '\n') continue;
    ++Breaks;
    if (Break + 1 < Stop) Open = Seek = Break + 1;
  }
}

}  // namespace torvane
