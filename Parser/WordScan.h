// The scans that take sixteen bytes at a time where the processor has SSE2:
// a word, with where it ends, its byte sum and its name hash; and the plain
// text of a string or a comment.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ScannerHandlers.h"
#include "Tokens.h"

namespace torvane {

// What ScanWord found: the word is [Start, Stop).
struct TWordScan {
  const char* Stop;
  uint8_t Sum;        // ByteSum of the word
  uint32_t NameHash;  // HashName of the word
  // The word's first sixteen bytes, the first byte lowest, zeros past its end.
  uint64_t Head[2];
};

// A vector load may read past the terminating NUL, never past the page that
// holds it: such bytes are outside the text's allocation but harmless to read,
// and the sanitizers that watch allocations do not watch these loads.
#if defined(__GNUC__)
#define TORVANE_READS_PAST_END __attribute__((no_sanitize("address", "thread")))
#else
#define TORVANE_READS_PAST_END
#endif

// The groups of eight bytes from P that are identifier characters, folded
// into Hash and Sum and the first two into Head; the first byte that is not one.
inline const char* ScanWordBytes(const char* P, uint64_t& Hash, uint32_t& Sum, uint64_t* Head) {
  for (int Group = 0;; ++Group) {
    uint64_t Word = 0;
    int I = 0;
    for (; I < 8 && IsIdentifierChar(P[I]); ++I) {
      Word |= uint64_t(uint8_t(P[I])) << (8 * I);
      Sum += uint8_t(P[I]);
    }
    if (I) Hash = NameHashWord(Hash, Word);
    if (Group < 2) Head[Group] = Word;
    P += I;
    if (I < 8) return P;
  }
}

#if defined(__SSE2__)
// Whether the sixteen bytes of a vector load from P lie in P's page (4 KiB,
// the smallest page size): such a load may read past the text's NUL, never
// into a page the text does not reach.
inline bool LoadFitsInPage(const char* P) {
  constexpr uintptr_t Page = 4096;
  return (reinterpret_cast<uintptr_t>(P) & (Page - 1)) <= Page - 16;
}

// One bit per byte of V that is a letter, a digit or "_".
inline uint32_t IdentifierBits(__m128i V) {
  const __m128i Folded = _mm_or_si128(V, _mm_set1_epi8(0x20));  // capitals to small letters
  const __m128i Letter = _mm_cmpeq_epi8(
      _mm_min_epu8(_mm_max_epu8(Folded, _mm_set1_epi8('a')), _mm_set1_epi8('z')), Folded);
  const __m128i Digit =
      _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(V, _mm_set1_epi8('0')), _mm_set1_epi8('9')), V);
  const __m128i Underscore = _mm_cmpeq_epi8(V, _mm_set1_epi8('_'));
  return uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(Letter, Digit), Underscore)));
}
#endif

#if defined(__SSE2__)
// The Length identifier bytes of V, the rest cleared.
inline __m128i KeepBytes(__m128i V, uint32_t Length) {
  // 0xFF in the first sixteen bytes: sixteen bytes from Keep + 16 - N keep N bytes.
  alignas(16) static constexpr char Keep[32] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1};
  return _mm_and_si128(V, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Keep + 16 - Length)));
}

inline uint32_t SumOfBytes(__m128i V) {
  const __m128i Sums = _mm_sad_epu8(V, _mm_setzero_si128());
  return uint32_t(_mm_cvtsi128_si32(Sums)) + uint32_t(_mm_extract_epi16(Sums, 4));
}

inline uint64_t LowHalf(__m128i V) { return uint64_t(_mm_cvtsi128_si64(V)); }
inline uint64_t HighHalf(__m128i V) { return uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(V, V))); }

// Hash with the Length (0 to 16) bytes of the cleared block V folded in, a
// group of eight at a time; an empty group is not folded. Written so that it
// needs no branch.
inline uint64_t FoldBlock(uint64_t Hash, __m128i V, uint32_t Length) {
  const uint64_t WithLow = NameHashWord(Hash, LowHalf(V));
  Hash = Length > 0 ? WithLow : Hash;
  const uint64_t WithHigh = NameHashWord(Hash, HighHalf(V));
  return Length > 8 ? WithHigh : Hash;
}

// The scan of a word that ends at Stop, whose first block is First.
inline TWordScan ScannedWord(const char* Stop, uint32_t Sum, uint64_t Hash, __m128i First) {
  return {Stop, uint8_t(Sum), NameHashFinish(Hash), {LowHalf(First), HighHalf(First)}};
}
#endif

// Scans a word that does not fit the fast path of ScanWord: sixteen bytes
// or longer, or starting near the end of a page.
[[gnu::noinline]] TORVANE_READS_PAST_END inline TWordScan ScanLongWord(const char* Start) {
  TWordScan Word{};
  uint64_t Hash = 0;
  uint32_t Sum = 0;
  const char* P = Start;
#if defined(__SSE2__)
  constexpr uintptr_t Block = 16;
  // Near the end of a page the rest is scanned a byte at a time.
  for (bool First = true; LoadFitsInPage(P); First = false) {
    __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const uint32_t Length = uint32_t(__builtin_ctz(~IdentifierBits(V)));  // 0 to 16
    V = KeepBytes(V, Length);
    Sum += SumOfBytes(V);
    if (First) {
      Word.Head[0] = LowHalf(V);
      Word.Head[1] = HighHalf(V);
    }
    Hash = FoldBlock(Hash, V, Length);
    P += Length;
    if (Length < Block) {
      Word.Stop = P;
      Word.Sum = uint8_t(Sum);
      Word.NameHash = NameHashFinish(Hash);
      return Word;
    }
  }
  // The head is complete once a block has been scanned.
  uint64_t Ignored[2];
  P = ScanWordBytes(P, Hash, Sum, P == Start ? Word.Head : Ignored);
#else
  P = ScanWordBytes(P, Hash, Sum, Word.Head);
#endif
  Word.Stop = P;
  Word.Sum = uint8_t(Sum);
  Word.NameHash = NameHashFinish(Hash);
  return Word;
}

// Scans the word of identifier characters that starts at Start. Most words
// are shorter than thirty-two bytes: one or two vector loads, no loop.
TORVANE_READS_PAST_END inline TWordScan ScanWord(const char* Start) {
#if defined(__SSE2__)
  constexpr uintptr_t Block = 16;
  if (LoadFitsInPage(Start)) {
    __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Start));
    const uint32_t Length = uint32_t(__builtin_ctz(~IdentifierBits(V)));  // 0 to 16
    if (Length < Block) [[likely]] {
      V = KeepBytes(V, Length);
      return ScannedWord(Start + Length, SumOfBytes(V), FoldBlock(0, V, Length), V);
    }
    if (LoadFitsInPage(Start + Block)) {
      __m128i Second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Start + Block));
      const uint32_t More = uint32_t(__builtin_ctz(~IdentifierBits(Second)));
      if (More < Block) {
        Second = KeepBytes(Second, More);
        return ScannedWord(Start + Block + More, SumOfBytes(V) + SumOfBytes(Second),
                           FoldBlock(FoldBlock(0, V, Block), Second, More), V);
      }
    }
  }
#endif
  return ScanLongWord(Start);
}

#if defined(__SSE2__)
// The first byte at or after P for which Stops sets its bit, or, near the
// end of a page, the block where the skip stopped: the caller goes on from
// there a byte at a time.
template <typename TStops>
TORVANE_READS_PAST_END inline const char* SkipBlocksUntil(const char* P, TStops Stops) {
  for (; LoadFitsInPage(P); P += 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    if (const uint32_t Mask = uint32_t(_mm_movemask_epi8(Stops(V)))) return P + __builtin_ctz(Mask);
  }
  return P;
}

inline __m128i LineEndBytes(__m128i V) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(V, _mm_set1_epi8('\r'))),
                      _mm_cmpeq_epi8(V, _mm_setzero_si128()));
}
#endif

// The plain text of a string from P: up to a quote, a backslash, a line break or the NUL.
inline const char* SkipStringText(const char* P) {
#if defined(__SSE2__)
  return SkipBlocksUntil(P, [](__m128i V) {
    return _mm_or_si128(LineEndBytes(V), _mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('"')),
                                                      _mm_cmpeq_epi8(V, _mm_set1_epi8('\\'))));
  });
#else
  return P;
#endif
}

// The text of a comment from P: up to a line break or the NUL.
inline const char* SkipCommentText(const char* P) {
#if defined(__SSE2__)
  return SkipBlocksUntil(P, LineEndBytes);
#else
  return P;
#endif
}

// The first byte from P that is neither a space nor a tab.
TORVANE_READS_PAST_END inline const char* SkipBlanks(const char* P) {
#if defined(__SSE2__)
  if (*P != ' ' && *P != '\t') return P;
  P = SkipBlocksUntil(P, [](__m128i V) {
    const __m128i Blanks = _mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(V, _mm_set1_epi8('\t')));
    return _mm_xor_si128(Blanks, _mm_set1_epi8(char(0xFF)));
  });
#endif
  while (*P == ' ' || *P == '\t') ++P;
  return P;
}

// The text of a delimited comment from P: up to a slash, a star, a line
// break or the NUL, where it may nest, end or count a line.
TORVANE_READS_PAST_END inline const char* SkipDelimitedCommentText(const char* P) {
#if defined(__SSE2__)
  P = SkipBlocksUntil(P, [](__m128i V) {
    const __m128i Marks = _mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('/')), _mm_cmpeq_epi8(V, _mm_set1_epi8('*')));
    return _mm_or_si128(LineEndBytes(V), Marks);
  });
#endif
  while (*P && *P != '\n' && *P != '\r' && *P != '/' && *P != '*') ++P;
  return P;
}

// The first byte from P that may start what spans lines or hides a line
// break: a quote, a slash (a comment), a line break or the NUL. The bytes
// before it are plain code.
TORVANE_READS_PAST_END inline const char* SkipPlainCode(const char* P) {
#if defined(__SSE2__)
  P = SkipBlocksUntil(P, [](__m128i V) {
    const __m128i Quotes = _mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('"')), _mm_cmpeq_epi8(V, _mm_set1_epi8('\'')));
    return _mm_or_si128(_mm_or_si128(LineEndBytes(V), Quotes), _mm_cmpeq_epi8(V, _mm_set1_epi8('/')));
  });
#endif
  while (*P && *P != '\n' && *P != '\r' && *P != '"' && *P != '\'' && *P != '/') ++P;
  return P;
}

}  // namespace torvane
