#include "LineTable.h"

namespace torvane {

size_t TLineTable::FindLines(std::string_view Text, size_t From, size_t Line, size_t Stop, bool ToEnd,
                             std::vector<size_t>& Starts, std::vector<size_t>& Lines) const {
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
    if (EveryLineKept()) {
      Starts.push_back(Next);
    } else if (Next - Marked >= FSpacing) {
      Starts.push_back(Next);
      Lines.push_back(Line + Found);
      Marked = Next;
    }
  }
  return Found;
}

void TLineTable::Build(std::string_view Text, TLineBreaks Breaks, size_t Spacing) {
  FBreaks = Breaks;
  FSpacing = Spacing;
  FStarts.assign(1, 0);
  FMarkLines.clear();
  if (!EveryLineKept()) FMarkLines.push_back(0);
  FLines = 1 + FindLines(Text, 0, 0, Text.size(), true, FStarts, FMarkLines);
}

void TLineTable::Replace(std::string_view Text, size_t From, size_t To, size_t Length) {
  // From the start of the line before the change (a CR there may now meet
  // an LF) to the first mark that starts well after it, which is a line
  // start still: the break before it lies after the change.
  const size_t First = MarkBefore(From ? From - 1 : 0);
  const auto After = std::upper_bound(FStarts.begin() + ptrdiff_t(First), FStarts.end(), To + 1);
  const size_t Last = size_t(After - FStarts.begin());
  const bool ToEnd = Last == FStarts.size();
  const size_t Stop = ToEnd ? Text.size() : FStarts[Last] + Length - (To - From);
  std::vector<size_t> Starts, Lines;
  const size_t Found = FindLines(Text, FStarts[First], LineOfMark(First), Stop, ToEnd, Starts, Lines);
  // Last's line is now the one after those found; the lines after it are
  // the same.
  const size_t NewLast = LineOfMark(First) + Found + 1;
  if (ToEnd) {
    FLines = NewLast;
  } else {
    for (size_t I = Last; I < FStarts.size(); ++I) FStarts[I] = FStarts[I] + Length - (To - From);
    const size_t OldLast = LineOfMark(Last);
    if (!EveryLineKept())
      for (size_t I = Last; I < FMarkLines.size(); ++I) FMarkLines[I] = FMarkLines[I] - OldLast + NewLast;
    FLines = FLines - OldLast + NewLast;
  }
  const auto Splice = [&](std::vector<size_t>& Kept, const std::vector<size_t>& Found) {
    auto Erased = Kept.erase(Kept.begin() + ptrdiff_t(First) + 1, Kept.begin() + ptrdiff_t(Last));
    Kept.insert(Erased, Found.begin(), Found.end());
  };
  Splice(FStarts, Starts);
  if (!EveryLineKept()) Splice(FMarkLines, Lines);
}

size_t TLineTable::LineOf(std::string_view Text, size_t Offset) const {
  Offset = std::min(Offset, Text.size());
  const size_t Mark = MarkBefore(Offset);
  size_t Line = LineOfMark(Mark);
  for (size_t I = FStarts[Mark]; I < Offset;) {
    const size_t Break = LineBreakAt(Text, I, FBreaks);
    if (!Break) {
      ++I;
    } else if (I + Break <= Offset) {
      I += Break;
      ++Line;
    } else {
      break;  // the LF of a CR LF is on the CR's line
    }
  }
  return Line;
}

size_t TLineTable::LineStart(std::string_view Text, size_t Line) const {
  if (EveryLineKept()) return FStarts[Line];
  const auto After = std::upper_bound(FMarkLines.begin(), FMarkLines.end(), Line);
  const size_t Mark = size_t(After - FMarkLines.begin()) - 1;
  size_t At = FStarts[Mark];
  for (size_t Counted = FMarkLines[Mark]; Counted < Line;) {
    const size_t Break = LineBreakAt(Text, At, FBreaks);
    At += Break ? Break : 1;
    if (Break) ++Counted;
  }
  return At;
}

TLineColumn LineAndColumn(std::string_view Text, size_t Offset, TLineBreaks Breaks) {
  // A table of the start alone, read on from there.
  TLineTable Start;
  Start.Build(std::string_view(), Breaks, SIZE_MAX);
  return Start.At(Text, Offset);
}

size_t CountLineBreaks(std::string_view Text, TLineBreaks Breaks) {
  return TLineTable(Text, Breaks, SIZE_MAX).Lines() - 1;
}

}  // namespace torvane
