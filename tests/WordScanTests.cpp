// The word scan: its end, byte sum, name hash and head against the plain
// definitions, at every length and every place near the end of a page; and
// the skips over the plain text of strings and comments.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "TestUtil.h"
#include "WordScan.h"

namespace torvane::test {
namespace {

void ExpectScan(const char* Start, size_t Length) {
  const TWordScan Word = ScanWord(Start);
  ASSERT_EQ(Word.Stop, Start + Length) << std::string(Start, Length);
  EXPECT_EQ(Word.Sum, ByteSum(Start, Start + Length));
  EXPECT_EQ(Word.NameHash, HashName(Start, Start + Length));
  uint64_t Head[2] = {0, 0};
  for (size_t I = 0; I < Length && I < 16; ++I) Head[I / 8] |= uint64_t(uint8_t(Start[I])) << (8 * (I % 8));
  EXPECT_EQ(Word.Head[0], Head[0]);
  EXPECT_EQ(Word.Head[1], Head[1]);
}

// Every identifier character, words of 1 to 40 bytes, each ended by one of
// the bytes that stop a word (a high byte too), at each offset of a block.
TEST(WordScan, AgreesWithTheDefinitions) {
  const std::string Chars = "_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::string Ends = std::string(" \n(.[\"'`@{\x7f\x80\xff") + '\0';
  for (size_t Length = 1; Length <= 40; ++Length)
    for (char End : Ends)
      for (size_t Offset = 0; Offset < 16; ++Offset) {
        std::string Text(Offset, '#');
        for (size_t I = 0; I < Length; ++I) Text += Chars[(I * 7 + Length + Offset) % Chars.size()];
        Text += End;
        Text += "abc";
        ExpectScan(Text.c_str() + Offset, Length);
      }
}

// A page of "x" ending in the text's NUL, with no readable page after it.
class TLastPage {
 public:
  TLastPage() : FPage(size_t(sysconf(_SC_PAGESIZE))) {
    void* Pages = mmap(nullptr, 2 * FPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Pages == MAP_FAILED) throw std::runtime_error("mmap failed");
    FFirst = static_cast<char*>(Pages);
    if (mprotect(FFirst + FPage, FPage, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    std::memset(FFirst, 'x', FPage);
    *End() = '\0';
  }
  ~TLastPage() { munmap(FFirst, 2 * FPage); }
  TLastPage(const TLastPage&) = delete;
  TLastPage& operator=(const TLastPage&) = delete;

  // The NUL, on the page's last byte.
  char* End() const { return FFirst + FPage - 1; }

 private:
  size_t FPage;
  char* FFirst = nullptr;
};

// A word that ends at the text's NUL on the last byte of a page, with no
// page after it: the scan must not read across.
TEST(WordScan, StopsAtTheEndOfAPage) {
  const TLastPage Page;
  for (size_t Length = 1; Length <= 48; ++Length) ExpectScan(Page.End() - Length, Length);
}

// A skip stops at Stop, or before it near a page end, where its caller takes
// a byte and skips again: that way it must come to Stop, never past it.
void ExpectSkip(const char* (*Skip)(const char*), const char* Start, const char* Stop) {
  const char* P = Start;
  while ((P = Skip(P)) < Stop) ++P;
  EXPECT_EQ(P, Stop) << std::string(Start, size_t(Stop - Start));
}

// Each byte that ends a string's or a comment's plain text, after 0 to 40
// plain bytes (a high byte among them), at each offset of a block.
TEST(WordScan, SkipsStopAtTheirBytes) {
  struct {
    const char* (*Skip)(const char*);
    std::string Stops;
  } Cases[] = {
      {SkipStringText, std::string("\"\\\n\r") + '\0'},
      {SkipCommentText, std::string("\n\r") + '\0'},
  };
  for (const auto& Case : Cases)
    for (char Stop : Case.Stops)
      for (size_t Length = 0; Length <= 40; ++Length)
        for (size_t Offset = 0; Offset < 16; ++Offset) {
          std::string Text(Offset, '"');
          for (size_t I = 0; I < Length; ++I) Text += I == 3 ? '\xe9' : char('a' + I % 26);
          Text += Stop;
          Text += "\"\n";
          const char* Start = Text.c_str() + Offset;
          ExpectSkip(Case.Skip, Start, Start + Length);
        }
}

// Plain text up to the NUL on the last byte of a page, with no page after
// it: the skips must not read across.
TEST(WordScan, SkipsStopAtTheEndOfAPage) {
  const TLastPage Page;
  for (size_t Length = 0; Length <= 48; ++Length) {
    ExpectSkip(SkipStringText, Page.End() - Length, Page.End());
    ExpectSkip(SkipCommentText, Page.End() - Length, Page.End());
  }
}

// The hash takes eight bytes at a time: names that differ only in where a
// group ends, or in their last byte, get different hashes.
TEST(WordScan, HashSeparatesNamesOfOneByteSum) {
  const char* Names[] = {"abcdefgh", "abcdefg", "abcdefghi", "bacdefgh", "abcdefhg",
                         "a", "b", "ab", "ba", "udg_unit01", "udg_unit10"};
  for (const char* A : Names) {
    for (const char* B : Names) {
      if (std::strcmp(A, B) == 0) continue;
      EXPECT_NE(HashName(A, A + std::strlen(A)), HashName(B, B + std::strlen(B))) << A << " " << B;
    }
  }
}

}  // namespace
}  // namespace torvane::test
