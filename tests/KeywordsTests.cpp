// Words: the 31 keywords, the identifiers that resemble them, and the hash.
#include <algorithm>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace torvane::test {
namespace {

// A copy of what the scanner holds for one word, so it stays valid after the scanner moves on and
// the document is freed.
struct Word {
  TTokenType Token;
  uint8_t Hash;
  std::string Text;
};

// Scans Text, which must be a single word.
Word ScanWord(const std::string& Text) {
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  // Parse has already read the first token, so it is copied here before Next overwrites
  // CurrentToken.
  Word Result{CurrentToken.Token, CurrentToken.Hash, std::string(CurrentToken.Start, CurrentToken.Stop)};
  Next();
  // Anything but the end means that Text was split into several tokens, and the result would
  // describe only the first.
  EXPECT_EQ(CurrentToken.Token, ttEnd) << Text;
  Root->Free();
  return Result;
}

// The expected hash, worked out apart from the scanner: the sum of the bytes modulo 256. For "if"
// that is 105 + 102 = 207.
uint8_t ByteSum(const std::string& Text) {
  uint8_t Sum = 0;
  for (char C : Text) Sum = uint8_t(Sum + uint8_t(C));
  return Sum;
}

bool IsKeywordSpelling(const std::string& Text) {
  // The keywords are the last block of the token types, from FirstKeyword to the end, and
  // TokenNames holds their spellings.
  for (int K = FirstKeyword; K < TokenTypeCount; ++K)
    if (Text == TokenNames[K]) return true;
  return false;
}

TEST(Keywords, EveryKeywordIsItsDisplayName) {
  // The order must be that of the token types, since a spelling is found by its distance from
  // FirstKeyword.
  const char* const Spellings[] = {
      "globals", "endglobals", "function", "endfunction", "null",  "true",   "false",    "takes",
      "returns", "nothing",    "constant", "native",      "type",  "extends", "array",   "set",
      "call",    "and",        "not",      "or",          "return", "local", "if",       "endif",
      "then",    "else",       "elseif",   "loop",        "endloop", "exitwhen", "debug",
  };
  // Stops the test on a mismatch, because the loop would otherwise index past the end of
  // Spellings.
  ASSERT_EQ(std::size(Spellings), size_t(TokenTypeCount - FirstKeyword));
  for (int K = FirstKeyword; K < TokenTypeCount; ++K) {
    const std::string Text = Spellings[K - FirstKeyword];
    EXPECT_STREQ(TokenNames[K], Text.c_str());
    Word W = ScanWord(Text);
    EXPECT_EQ(W.Token, TTokenType(K)) << Text;
    EXPECT_EQ(W.Hash, ByteSum(Text)) << Text;
    EXPECT_EQ(HashString(Text.c_str()), ByteSum(Text)) << Text;
  }
}

TEST(Keywords, NearMissesAreIdentifiers) {
  // Each word differs from a keyword by case, by a byte too many or too few, or by an underscore
  // or digit; a few are just very short names.
  for (const char* Text : {"If", "IF", "Endif", "Globals", "NULL", "endifx", "iff", "endfunctio",
                           "endfunctions", "nul", "nulll", "a", "i", "o", "_x", "x1", "_if",
                           "if_", "if1", "exitWhen", "endglobal", "elsei", "elseiff"}) {
    Word W = ScanWord(Text);
    EXPECT_EQ(W.Token, ttIdentifier) << Text;
    EXPECT_EQ(W.Text, Text);
    EXPECT_EQ(W.Hash, ByteSum(Text)) << Text;
  }
}

TEST(Keywords, SharedHashesAreToldApartByTheirBytes) {
  EXPECT_EQ(ScanWord("fi").Token, ttIdentifier);
  EXPECT_EQ(ScanWord("fi").Hash, 207);
  EXPECT_EQ(ScanWord("if").Hash, 207);
  // "Test" sums to 416 and "return" to 672, and both leave 160 modulo 256, although their lengths
  // differ.
  EXPECT_EQ(ScanWord("Test").Token, ttIdentifier);
  EXPECT_EQ(ScanWord("Test").Hash, 160);
  EXPECT_EQ(HashString("return"), 160);
  // Same hash, same length.
  EXPECT_EQ(HashString("false"), 11);
  EXPECT_EQ(HashString("local"), 11);
  EXPECT_EQ(ScanWord("false").Token, ttFalse);
  EXPECT_EQ(ScanWord("local").Token, ttLocal);
}

// Moving one byte up and another down keeps both the hash and the length, so
// only the byte comparison can tell these words from the keyword, at every
// position of it.
TEST(Keywords, EveryPositionIsCompared) {
  // Takes an int so that the neighbours of 'a' and 'z' can be passed in and are turned down.
  auto IsLower = [](int C) { return C >= 'a' && C <= 'z'; };
  int Checked = 0;
  for (int K = FirstKeyword; K < TokenTypeCount; ++K) {
    const std::string Keyword = TokenNames[K];
    for (size_t Up = 0; Up < Keyword.size(); ++Up) {
      for (size_t Down = 0; Down < Keyword.size(); ++Down) {
        // Raising and lowering the same byte would give the keyword back, and a byte outside a to
        // z would no longer test a plain lower-case word. For "if", raising the first and lowering
        // the second gives "je", which again sums to 207.
        if (Up == Down || !IsLower(Keyword[Up] + 1) || !IsLower(Keyword[Down] - 1)) continue;
        std::string Text = Keyword;
        ++Text[Up];
        --Text[Down];
        if (IsKeywordSpelling(Text)) continue;
        // The test means something only while the hash is unchanged, so this premise is checked
        // before the scan.
        ASSERT_EQ(ByteSum(Text), ByteSum(Keyword));
        EXPECT_EQ(ScanWord(Text).Token, ttIdentifier) << Text << " against " << Keyword;
        ++Checked;
      }
    }
    // Reversing keeps the hash and the length as well, but moves many bytes at once.
    std::string Reversed(Keyword.rbegin(), Keyword.rend());
    if (!IsKeywordSpelling(Reversed)) {
      EXPECT_EQ(ScanWord(Reversed).Token, ttIdentifier) << Reversed;
    }
  }
  // Keeps the test from passing empty should the conditions above ever skip nearly every pair.
  EXPECT_GT(Checked, 500);
}

TEST(Keywords, InContext) {
  // No blanks are needed around a keyword: a parenthesis or an operator ends the word just as
  // well.
  EXPECT_EQ(TokenKinds("if(x)then"), Kinds({ttIf, ttParentOpen, ttIdentifier, ttParentClose, ttThen}));
  EXPECT_EQ(TokenKinds("endfunction\n"), Kinds({ttEndFunction, ttLine}));
  EXPECT_EQ(TokenKinds("not-1"), Kinds({ttNot, ttSub, ttNumber}));
  EXPECT_EQ(TokenKinds("set x=null"), Kinds({ttSet, ttIdentifier, ttAssign, ttNull}));
  EXPECT_EQ(TokenKinds("elseif or and"), Kinds({ttElseIf, ttOr, ttAnd}));
}

TEST(Keywords, LongIdentifierHashWraps) {
  const std::string Long(1000, 'z');  // 1000 * 122 = 122000 = 476 * 256 + 144
  Word W = ScanWord(Long);
  EXPECT_EQ(W.Token, ttIdentifier);
  EXPECT_EQ(W.Text.size(), 1000u);
  EXPECT_EQ(W.Hash, 144);
  EXPECT_EQ(HashString(Long.c_str()), 144);
}

TEST(HashString, ByteSumModulo256) {
  // The last two cases pass 255 with high bytes: 255 + 1 wraps to 0, and 128 + 128 + 1 wraps to 1.
  struct {
    const char* Name;
    uint8_t Hash;
  } const Cases[] = {
      {"", 0}, {"a", 97}, {"ab", 195}, {"abc", 38}, {"if", 207}, {"\xff\x01", 0}, {"\x80\x80\x01", 1},
  };
  for (const auto& C : Cases) EXPECT_EQ(HashString(C.Name), C.Hash) << C.Name;
  // The function and the scanner compute the hash separately and have to agree, or a name hashed
  // by one would not match the same name hashed by the other.
  EXPECT_EQ(HashString("abc"), ScanWord("abc").Hash);
}

}  // namespace
}  // namespace torvane::test
