#include "LineTable.h"

namespace torvane {

size_t TLineTable::FindLines(std::string_view Text, size_t From, size_t Line, size_t Stop, bool ToEnd,
                             std::vector<TMark>& Marks) const {
  const char* Bytes = Text.data();
  size_t Found = 0, Marked = From;
  for (size_t I = From; I < Stop; ++I) {
    // Most bytes are above CR: one comparison passes them.
    if (static_cast<unsigned char>(Bytes[I]) > '\r') continue;
    const size_t Break = LineBreakAt(Text, I, FBreaks);
    if (!Break) continue;
    I += Break - 1;
    const size_t Next = I + 1;
    if (Next == Stop && !ToEnd) break;
    ++Found;
    if (Next - Marked >= FSpacing) {
      Marks.push_back({Line + Found, Next});
      Marked = Next;
    }
  }
  return Found;
}

void TLineTable::Build(std::string_view Text, TLineBreaks Breaks, size_t Spacing) {
  FBreaks = Breaks;
  FSpacing = Spacing;
  FMarks.assign(1, {0, 0});
  FLines = 1 + FindLines(Text, 0, 0, Text.size(), true, FMarks);
}

void TLineTable::Replace(std::string_view Text, size_t From, size_t To, size_t Length) {
  // From the start of the line before the change (a CR there may now meet
  // an LF) to the first mark that starts well after it, which is a line
  // start still: the break before it lies after the change.
  const size_t Before = From ? From - 1 : 0;
  auto First = std::upper_bound(FMarks.begin(), FMarks.end(), Before,
                                [](size_t Offset, const TMark& M) { return Offset < M.Offset; }) - 1;
  auto Last = std::upper_bound(First, FMarks.end(), To + 1,
                               [](size_t Offset, const TMark& M) { return Offset < M.Offset; });
  const bool ToEnd = Last == FMarks.end();
  const size_t Stop = ToEnd ? Text.size() : Last->Offset + Length - (To - From);
  std::vector<TMark> Found;
  const size_t Lines = FindLines(Text, First->Offset, First->Line, Stop, ToEnd, Found);
  if (ToEnd) {
    FLines = First->Line + Lines + 1;
  } else {
    // Last's line is now the one after those found; the lines after it are
    // the same.
    const size_t OldLine = Last->Line, NewLine = First->Line + Lines + 1;
    for (auto It = Last; It != FMarks.end(); ++It) {
      It->Offset = It->Offset + Length - (To - From);
      It->Line = It->Line - OldLine + NewLine;
    }
    FLines = FLines - OldLine + NewLine;
  }
  auto Erased = FMarks.erase(First + 1, Last);
  FMarks.insert(Erased, Found.begin(), Found.end());
}

const TLineTable::TMark& TLineTable::MarkBefore(size_t Offset) const {
  return *(std::upper_bound(FMarks.begin(), FMarks.end(), Offset,
                            [](size_t O, const TMark& M) { return O < M.Offset; }) - 1);
}

size_t TLineTable::LineStart(std::string_view Text, size_t Line) const {
  const TMark& Mark = *(std::upper_bound(FMarks.begin(), FMarks.end(), Line,
                                         [](size_t L, const TMark& M) { return L < M.Line; }) - 1);
  size_t At = Mark.Offset;
  for (size_t Counted = Mark.Line; Counted < Line;) {
    const size_t Break = LineBreakAt(Text, At, FBreaks);
    At += Break ? Break : 1;
    if (Break) ++Counted;
  }
  return At;
}

TLineColumn LineAndColumn(std::string_view Text, size_t Offset, TLineBreaks Breaks) {
  // A table of the start alone, read on from there.
  TLineTable Start;
  Start.Build(std::string_view(), Breaks);
  return Start.At(Text, Offset);
}

size_t CountLineBreaks(std::string_view Text, TLineBreaks Breaks) {
  return TLineTable(Text, Breaks, SIZE_MAX).Lines() - 1;
}

}  // namespace torvane
