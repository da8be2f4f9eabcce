// Lines and columns of byte offsets: where each line-end convention puts
// every offset (the bytes of a line break among them), and columns in
// characters against a count from the start of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LineTable.h"
#include "ScriptText.h"

namespace torvane {
namespace {

// "LINE:COLUMN" of each offset of a text, its end included.
std::string Positions(const std::vector<TLineColumn>& At) {
  std::string Out;
  for (const TLineColumn& P : At) {
    if (!Out.empty()) Out += ' ';
    Out.append(std::to_string(P.Line)).append(":").append(std::to_string(P.Column));
  }
  return Out;
}

// Tables that keep every line start, some, and none but the first.
const size_t Spacings[] = {TLineTable::EveryLine, 1, 3, SIZE_MAX};

// A line break belongs to the line it ends: the LF of a CR LF stands one
// column after its CR, on the CR's line, as the checker counts lines; with
// LF alone, a CR is a character like any other.
TEST(LineTable, EveryOffsetOfEachLineEnd) {
  struct Case {
    std::string Text;
    TLineBreaks Breaks;
    std::string Want;  // of offsets 0 to the end
    std::vector<size_t> Ends;  // of each line's characters
  };
  const Case Cases[] = {
      {"", TLineBreaks::Any, "0:0", {0}},
      {"a\r\nb", TLineBreaks::Any, "0:0 0:1 0:2 1:0 1:1", {1, 4}},
      {"a\rb", TLineBreaks::Any, "0:0 0:1 1:0 1:1", {1, 3}},
      {"a\nb", TLineBreaks::Any, "0:0 0:1 1:0 1:1", {1, 3}},
      {"\r\n\r\n", TLineBreaks::Any, "0:0 0:1 1:0 1:1 2:0", {0, 2, 4}},
      {"a\n\rb\r", TLineBreaks::Any, "0:0 0:1 1:0 2:0 2:1 3:0", {1, 2, 4, 5}},
      {"\r\r\n\n", TLineBreaks::Any, "0:0 1:0 1:1 2:0 3:0", {0, 1, 3, 4}},
      {"a\r\nb\rc", TLineBreaks::LfOnly, "0:0 0:1 0:2 1:0 1:1 1:2 1:3", {2, 6}},
      {"\r", TLineBreaks::LfOnly, "0:0 0:1", {1}},
  };
  for (const Case& C : Cases) {
    const std::string Name = testing::PrintToString(C.Text);
    std::vector<TLineColumn> Once;
    for (size_t Offset = 0; Offset <= C.Text.size(); ++Offset) Once.push_back(LineAndColumn(C.Text, Offset, C.Breaks));
    EXPECT_EQ(Positions(Once), C.Want) << Name << ", asked once";
    EXPECT_EQ(CountLineBreaks(C.Text, C.Breaks), C.Ends.size() - 1) << Name;
    for (const size_t Spacing : Spacings) {
      const TLineTable Lines(C.Text, C.Breaks, Spacing);
      std::vector<TLineColumn> Table;
      for (size_t Offset = 0; Offset <= C.Text.size(); ++Offset) {
        Table.push_back(Lines.At(C.Text, Offset));
        EXPECT_EQ(Lines.LineOf(C.Text, Offset), Table.back().Line) << Name << " " << Offset;
      }
      EXPECT_EQ(Positions(Table), C.Want) << Name << ", spacing " << Spacing;
      ASSERT_EQ(Lines.Lines(), C.Ends.size()) << Name;
      for (size_t Line = 0; Line < C.Ends.size(); ++Line) {
        // A column past the end of the line lands on its end, before its break.
        size_t Offset = 0;
        EXPECT_FALSE(Lines.OffsetOf(C.Text, {Line, 99}, TByteColumns(), Offset));
        EXPECT_EQ(Offset, C.Ends[Line]) << Name << " line " << Line << ", spacing " << Spacing;
      }
    }
  }
}

// Edits anywhere, line breaks of each kind made and split, against a table
// built afresh over the edited text.
TEST(LineTable, AfterReplacementsAsBuiltAfresh) {
  std::mt19937 Random(28);
  const std::string Pieces[] = {"\n", "\r", "\r\n", "a", "bc ", ""};
  auto Piece = [&] { return Pieces[Random() % std::size(Pieces)]; };
  for (int Round = 0; Round < 200; ++Round) {
    const TLineBreaks Breaks = Round % 2 ? TLineBreaks::LfOnly : TLineBreaks::Any;
    const size_t Spacing = Spacings[Round / 2 % std::size(Spacings)];
    std::string Text;
    for (int I = 0; I < 20; ++I) Text += Piece();
    TLineTable Edited(Text, Breaks, Spacing);
    for (int Change = 0; Change < 20; ++Change) {
      size_t From = Random() % (Text.size() + 1), To = Random() % (Text.size() + 1);
      if (To < From) std::swap(From, To);
      const std::string Inserted = Piece() + Piece();
      Text.replace(From, To - From, Inserted);
      Edited.Replace(Text, From, To, Inserted.size());
      const TLineTable Fresh(Text, Breaks);
      ASSERT_EQ(Edited.Lines(), Fresh.Lines()) << "round " << Round << ", change " << Change;
      for (size_t Offset = 0; Offset <= Text.size(); ++Offset)
        ASSERT_EQ(Edited.At(Text, Offset), Fresh.At(Text, Offset)) << "round " << Round << ", offset " << Offset;
      for (size_t Line = 0; Line < Fresh.Lines(); ++Line) {
        size_t Got = 0, Want = 0;
        Edited.OffsetOf(Text, {Line, 0}, TByteColumns(), Got);
        Fresh.OffsetOf(Text, {Line, 0}, TByteColumns(), Want);
        ASSERT_EQ(Got, Want) << "round " << Round << ", line " << Line;
      }
    }
  }
}

// Line and column of Offset, counting every line break and character from
// the start: a well-formed UTF-8 sequence is one character, any other byte
// one too; an offset inside a character has that character's column.
TLineColumn Counted(const std::string& Text, size_t Offset) {
  uint64_t Line = 0, Column = 0;
  for (size_t I = 0; I < Offset;) {
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      if (I + 1 == Offset) return {Line, Column + 1};  // between CR and LF: still on the CR's line
      ++I;
    }
    if (Text[I] == '\n' || Text[I] == '\r') {
      ++Line;
      Column = 0;
      ++I;
      continue;
    }
    const size_t Length = std::max<size_t>(1, Utf8SequenceLength(Text, I));
    if (I + Length > Offset) break;  // inside the character
    ++Column;
    I += Length;
  }
  return {Line, Column};
}

// Long lines, line breaks of every kind, characters of several bytes and
// bytes that are no UTF-8 (a lone continuation, a lead cut short, an
// overlong form, a surrogate, a sequence cut short by the end), asked in
// increasing order, which goes on from the last count, and decreasing.
TEST(LineTable, ColumnsInCharactersAgreeWithCountingFromTheStart) {
  std::vector<std::string> Texts = {
      "",
      "\r\n\r\r\n\n",
      std::string(1023, 'x') + "\r\n" + std::string(1022, 'y') + "\r" + "\r\n",
      std::string(5000, 'z') + "\nw",
  };
  std::string Mixed;
  for (int I = 0; I < 3000; ++I) Mixed += I % 3 == 0 ? "\r\n" : I % 3 == 1 ? "ab\r" : "c\n";
  Texts.push_back(Mixed);
  for (const std::string Character : {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"})
    Texts.push_back(std::string(20, 'x') + Character + Character + "\r\n" + Character + "y");
  Texts.push_back(std::string(22, 'x') + "\x80\xE4\xB8\r\n\xC0\xAF\xED\xA0\x80\xE9x\n\xF0\x9F\x98");
  Texts.push_back(std::string(3000, 'a') + "\xE4\xB8\xAD\xC3");
  for (const std::string& Text : Texts) {
    for (const size_t Spacing : {TLineTable::EveryLine, size_t(64)}) {
      const TLineTable Lines(Text, TLineBreaks::Any, Spacing);
      const TUtf8Characters Characters{Text};
      TColumnCursor Cursor;
      auto Check = [&](size_t Offset) {
        const TLineColumn Got = Lines.At(Text, Offset, Characters, TInsideCharacter::Start, Cursor);
        ASSERT_EQ(Got, Counted(Text, Offset)) << "offset " << Offset << " of a text of " << Text.size();
      };
      for (size_t Offset = 0; Offset <= Text.size(); ++Offset) Check(Offset);
      for (size_t Offset = Text.size() + 1; Offset-- > 0;) Check(Offset);
      EXPECT_EQ(Lines.At(Text, Text.size() + 10, Characters, TInsideCharacter::Start, Cursor),
                Counted(Text, Text.size()));
    }
  }
}

}  // namespace
}  // namespace torvane
