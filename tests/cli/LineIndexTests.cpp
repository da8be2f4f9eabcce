// Lines and columns of byte offsets, against a count from the start of the
// text for every offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineIndex.h"

namespace {

using torvane::cli::TLineIndex;

// Line and column of Offset, counting every line break from the start:
// LF, CR and CR LF each end one line.
TLineIndex::TPosition Counted(const std::string& Text, size_t Offset) {
  uint64_t Line = 1, LineStart = 0;
  for (size_t I = 0; I < Offset; ++I) {
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      if (I + 1 == Offset) break;  // between CR and LF: still on the CR's line
      ++I;
    }
    if (Text[I] == '\n' || Text[I] == '\r') {
      ++Line;
      LineStart = I + 1;
    }
  }
  return {Line, Offset - LineStart + 1};
}

// Line breaks of every kind on both sides of the index's block boundaries,
// a CR LF split by one, and a line longer than several blocks.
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
