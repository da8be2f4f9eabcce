// Lines and columns (in characters) of byte offsets, against a count from
// the start of the text for every offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LineIndex.h"
#include "ScriptText.h"

namespace {

using torvane::cli::TLineIndex;

// Line and column of Offset, counting every line break and character from
// the start: LF, CR and CR LF each end one line; a well-formed UTF-8
// sequence is one character, any other byte one too.
TLineIndex::TPosition Counted(const std::string& Text, size_t Offset) {
  uint64_t Line = 1, Column = 1;
  for (size_t I = 0; I < Offset;) {
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      if (I + 1 == Offset) return {Line, Column + 1};  // between CR and LF: still on the CR's line
      ++I;
    }
    if (Text[I] == '\n' || Text[I] == '\r') {
      ++Line;
      Column = 1;
      ++I;
      continue;
    }
    const size_t Length = std::max<size_t>(1, torvane::Utf8SequenceLength(Text, I));
    if (I + Length > Offset) break;  // inside the character
    ++Column;
    I += Length;
  }
  return {Line, Column};
}

// Line breaks of every kind on both sides of the index's block boundaries,
// a CR LF split by one, a line longer than several blocks, and characters
// of several bytes split by one.
TEST(LineIndex, AgreesWithCountingFromTheStartAtEveryOffset) {
  std::vector<std::string> Texts = {
      "",
      "\n",
      "\r\n\r\r\n\n",
      std::string(1023, 'x') + "\r\n" + std::string(1022, 'y') + "\r" + "\r\n",
      std::string(1023, 'x') + "\r" + std::string(1023, 'y') + "\n\n",
      std::string(1024, 'x') + "\r\n",
      std::string(5000, 'z') + "\nw",
  };
  std::string Mixed;
  for (int I = 0; I < 3000; ++I) Mixed += I % 3 == 0 ? "\r\n" : I % 3 == 1 ? "ab\r" : "c\n";
  Texts.push_back(Mixed);
  // Characters of two, three and four bytes across every place of a block
  // boundary, bytes that are no UTF-8 (a lone continuation, a lead cut short,
  // an overlong form, a surrogate) and a sequence cut short by the end.
  for (const std::string Character : {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"})
    for (size_t Before = 1020; Before <= 1024; ++Before)
      Texts.push_back(std::string(Before, 'x') + Character + Character + "\r\n" + Character + "y");
  Texts.push_back(std::string(1022, 'x') + "\x80\xE4\xB8\r\n\xC0\xAF\xED\xA0\x80\xE9x\n\xF0\x9F\x98");
  Texts.push_back(std::string(3000, 'a') + "\xE4\xB8\xAD\xC3");
  for (const std::string& Text : Texts) {
    TLineIndex Index;
    Index.Build(Text.c_str());
    for (size_t Offset = 0; Offset <= Text.size(); ++Offset) {
      TLineIndex::TPosition Got = Index.At(Offset), Want = Counted(Text, Offset);
      ASSERT_EQ(Got.Line, Want.Line) << "offset " << Offset << " of a text of " << Text.size();
      ASSERT_EQ(Got.Column, Want.Column) << "offset " << Offset << " of a text of " << Text.size();
    }
    TLineIndex::TPosition Past = Index.At(Text.size() + 10), End = Index.At(Text.size());
    EXPECT_EQ(Past.Line, End.Line);
    EXPECT_EQ(Past.Column, End.Column);
  }
}

}  // namespace
