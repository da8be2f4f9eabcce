// The text of an open document: line starts kept up to date through
// changes give the positions a fresh text gives.
#include <gtest/gtest.h>

#include <random>

#include "Text.h"

namespace torvane::lsp {
namespace {

TEST(DocumentText, PositionsAfterChangesAreThoseOfTheSameTextAnew) {
  std::mt19937 Random(15);
  const std::string Pieces[] = {"\n", "\r", "\r\n", "a", "bc ", "\xc3\xa9", "\xe4\xb8\xad", ""};
  auto Piece = [&] { return Pieces[Random() % std::size(Pieces)]; };
  for (int Round = 0; Round < 200; ++Round) {
    const TLineBreaks Breaks = Round % 2 ? TLineBreaks::LfOnly : TLineBreaks::Any;
    const TScriptEncoding Encoding = Round % 4 < 2 ? TScriptEncoding::Latin1 : TScriptEncoding::Utf8;
    std::string Start;
    for (int I = 0; I < 20; ++I) Start += Piece();
    TDocumentText Edited;
    Edited.SetLineBreaks(Breaks);
    Edited.SetEncoding(Encoding);
    Edited.Assign(Start);
    for (int Change = 0; Change < 20; ++Change) {
      Edited.PositionOf(0, TPositionEncoding::Utf16);  // the lines are indexed from here on
      const size_t Size = Edited.Bytes().size();
      size_t From = Size ? Random() % (Size + 1) : 0, To = Size ? Random() % (Size + 1) : 0;
      if (To < From) std::swap(From, To);
      std::string Inserted = Piece() + Piece();
      Edited.Replace(From, To, Inserted);
      // The same bytes, read afresh (UTF-8 of the checker's bytes, as a client would send them).
      TDocumentText Fresh;
      Fresh.SetLineBreaks(Breaks);
      Fresh.SetEncoding(Encoding);
      Fresh.Assign(Encoding == TScriptEncoding::Utf8 ? Edited.Bytes() : Latin1ToUtf8(Edited.Bytes()));
      ASSERT_EQ(Fresh.Bytes().size(), Edited.Bytes().size());
      for (size_t Offset = 0; Offset <= Edited.Bytes().size(); ++Offset) {
        ASSERT_EQ(Edited.PositionOf(Offset, TPositionEncoding::Utf8).Line,
                  Fresh.PositionOf(Offset, TPositionEncoding::Utf8).Line)
            << "round " << Round << ", change " << Change << ", offset " << Offset;
      }
    }
  }
}

// The columns of each character in each of the client's units, and back.
TEST(DocumentText, ColumnsOfEachEncoding) {
  const std::string Text = "a\u00e9\u4e2d\U0001F600b";
  struct Case {
    TScriptEncoding Encoding;
    std::vector<size_t> Offsets;  // of each character and of the end
  };
  const Case Cases[] = {{TScriptEncoding::Utf8, {0, 1, 3, 6, 10, 11}},
                        {TScriptEncoding::Latin1, {0, 1, 2, 5, 9, 10}}};
  const std::vector<uint64_t> Utf8Columns = {0, 1, 3, 6, 10, 11}, Utf16Columns = {0, 1, 2, 3, 5, 6},
                              Utf32Columns = {0, 1, 2, 3, 4, 5};
  for (const Case& C : Cases) {
    TDocumentText Document;
    Document.SetEncoding(C.Encoding);
    Document.Assign(Text);
    // Latin-1 lacks the characters above U+00FF: their bytes show as Latin-1 too.
    if (C.Encoding == TScriptEncoding::Utf8) {
      EXPECT_EQ(Document.Characters(Document.Bytes()), Text);
    }
    for (size_t I = 0; I < C.Offsets.size(); ++I) {
      for (auto [Encoding, Column] : {std::pair{TPositionEncoding::Utf8, Utf8Columns[I]},
                                      std::pair{TPositionEncoding::Utf16, Utf16Columns[I]},
                                      std::pair{TPositionEncoding::Utf32, Utf32Columns[I]}}) {
        EXPECT_EQ(Document.PositionOf(C.Offsets[I], Encoding), (TPosition{0, Column})) << I;
        size_t Offset = 0;
        EXPECT_TRUE(Document.OffsetOf({0, Column}, Encoding, Offset));
        EXPECT_EQ(Offset, C.Offsets[I]);
      }
    }
  }
}

}  // namespace
}  // namespace torvane::lsp
