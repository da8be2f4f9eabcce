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
    std::string Start;
    for (int I = 0; I < 20; ++I) Start += Piece();
    TDocumentText Edited;
    Edited.SetLineBreaks(Breaks);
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
      std::string Utf8;
      for (unsigned char C : Edited.Bytes()) {
        if (C < 0x80) Utf8 += char(C);
        else Utf8 += char(0xC0 | (C >> 6)), Utf8 += char(0x80 | (C & 0x3F));
      }
      Fresh.Assign(Utf8);
      ASSERT_EQ(Fresh.Bytes().size(), Edited.Bytes().size());
      for (size_t Offset = 0; Offset <= Edited.Bytes().size(); ++Offset) {
        ASSERT_EQ(Edited.PositionOf(Offset, TPositionEncoding::Utf8).Line,
                  Fresh.PositionOf(Offset, TPositionEncoding::Utf8).Line)
            << "round " << Round << ", change " << Change << ", offset " << Offset;
      }
    }
  }
}

}  // namespace
}  // namespace torvane::lsp
