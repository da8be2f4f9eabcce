// Lines and columns of byte offsets in a text, and back: what ends a line,
// where lines begin, and the column of an offset counted in bytes or in
// characters of any kind. Every front end counts its lines here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ScriptText.h"

namespace torvane {

// What ends a line.
enum class TLineBreaks : uint8_t {
  Any,     // LF, CR LF and a lone CR, as the checker counts lines (and the protocol)
  LfOnly,  // LF alone; any CR is a character of its line, as Vim and Emacs show it
};

// The bytes of the line break that starts at Text[I]: 2 for a CR LF, 1 for
// an LF or (with Any) a lone CR, 0 for any other byte.
inline size_t LineBreakAt(std::string_view Text, size_t I, TLineBreaks Breaks = TLineBreaks::Any) {
  const char C = Text[I];
  if (C == '\n') return 1;
  if (C != '\r' || Breaks == TLineBreaks::LfOnly) return 0;
  return I + 1 < Text.size() && Text[I + 1] == '\n' ? 2 : 1;
}

// A place in a text: its line and its column, both counted from 0.
struct TLineColumn {
  uint64_t Line = 0;
  uint64_t Column = 0;

  bool operator==(const TLineColumn&) const = default;
};

// One character as a count of columns sees it: its bytes, and its width in
// the units counted.
struct TCharacterSize {
  size_t Bytes;
  uint64_t Units;
};

// Columns in bytes.
struct TByteColumns {
  TCharacterSize operator()(size_t) const { return {1, 1}; }
};

// Characters as a reader of UTF-8 counts them: a well-formed UTF-8 sequence
// is one, and so is every other byte.
struct TUtf8Characters {
  std::string_view Text;
  TCharacterSize operator()(size_t I) const {
    if (static_cast<unsigned char>(Text[I]) < 0x80) return {1, 1};
    return {std::max<size_t>(1, Utf8SequenceLength(Text, I)), 1};
  }
};

// Where an offset inside a character lands when columns count characters:
// on the character's column, or on the column after it.
enum class TInsideCharacter : uint8_t { Start, End };

// Where the last count of columns stopped, so that the next count, at an
// offset after it, goes on from there.
struct TColumnCursor {
  size_t Line = SIZE_MAX;  // none yet
  size_t LineStart = 0;
  size_t Offset = 0;
  uint64_t Units = 0;  // of the line before Offset
};

// The lines of a text: how many there are, and where some of them begin,
// from which a question about any offset or line is answered by reading on.
// A line break belongs to the line it ends: the LF of a CR LF is on the
// line of its CR, one column after it, and the next line begins after the
// LF. The table keeps no pointer to the text: the calls that read it are
// given it again.
class TLineTable {
 public:
  // Where every line begins is kept: a line is found by its number alone.
  static constexpr size_t EveryLine = 0;

  TLineTable() = default;
  explicit TLineTable(std::string_view Text, TLineBreaks Breaks = TLineBreaks::Any, size_t Spacing = EveryLine) {
    Build(Text, Breaks, Spacing);
  }

  // Finds the lines of Text, and keeps where one begins each time at least
  // Spacing bytes have passed since the last kept: the table's memory is
  // then that of a Spacing-th of the text at most, whatever its lines.
  void Build(std::string_view Text, TLineBreaks Breaks = TLineBreaks::Any, size_t Spacing = EveryLine);
  // The bytes [From, To) of the text became Length others; Text is the text
  // now. Only the lines around the change are looked for again.
  void Replace(std::string_view Text, size_t From, size_t To, size_t Length);

  TLineBreaks Breaks() const { return FBreaks; }
  size_t Lines() const { return FLines; }
  // The line of Offset; an offset past the end is on the last line.
  size_t LineOf(std::string_view Text, size_t Offset) const;

  // Offset's line and its column in the characters Size measures (Size(I):
  // the TCharacterSize of the character at I). Offsets past the end count
  // as the end. Cursor keeps where the count stopped, and increasing
  // offsets are counted on from there; a cursor belongs to one text and one
  // Size, and is reset to TColumnCursor() when either changes.
  template <class TSize>
  TLineColumn At(std::string_view Text, size_t Offset, const TSize& Size, TInsideCharacter Inside,
                 TColumnCursor& Cursor) const;
  // Offset's line and its column in bytes.
  TLineColumn At(std::string_view Text, size_t Offset) const {
    TColumnCursor Cursor;
    return At(Text, Offset, TByteColumns(), TInsideCharacter::Start, Cursor);
  }
  // The offset of Position, its column in the characters Size measures; a
  // column inside a character stands for the character's start. False, and
  // the end of the line or of the text, for a position past either.
  template <class TSize>
  bool OffsetOf(std::string_view Text, TLineColumn Position, const TSize& Size, size_t& Offset) const;

 private:
  bool EveryLineKept() const { return FSpacing == EveryLine; }
  // The last mark at or before Offset.
  size_t MarkBefore(size_t Offset) const {
    return size_t(std::upper_bound(FStarts.begin(), FStarts.end(), Offset) - FStarts.begin()) - 1;
  }
  // The line that begins at a mark.
  size_t LineOfMark(size_t Mark) const { return EveryLineKept() ? Mark : FMarkLines[Mark]; }
  // Where Line (< Lines()) begins.
  size_t LineStart(std::string_view Text, size_t Line) const;
  // Reads the line breaks in [From, Stop), From being the start of line
  // Line and the last mark, appends marks and returns the lines that begin
  // after From: before Stop, or, when ToEnd, at Stop too.
  size_t FindLines(std::string_view Text, size_t From, size_t Line, size_t Stop, bool ToEnd,
                   std::vector<size_t>& Starts, std::vector<size_t>& Lines) const;

  TLineBreaks FBreaks = TLineBreaks::Any;
  size_t FSpacing = EveryLine;
  size_t FLines = 1;
  // Where the marked lines begin, in text order, the first at 0, and which
  // lines they are, unless every line is marked (mark N is then line N).
  std::vector<size_t> FStarts{0};
  std::vector<size_t> FMarkLines;
};

// The line and byte column of Offset in Text, for a single question: the
// lines are counted from the start of the text, and nothing is kept.
TLineColumn LineAndColumn(std::string_view Text, size_t Offset, TLineBreaks Breaks = TLineBreaks::Any);

// The line breaks in Text.
size_t CountLineBreaks(std::string_view Text, TLineBreaks Breaks = TLineBreaks::Any);

template <class TSize>
TLineColumn TLineTable::At(std::string_view Text, size_t Offset, const TSize& Size, TInsideCharacter Inside,
                           TColumnCursor& Cursor) const {
  Offset = std::min(Offset, Text.size());
  const size_t Mark = MarkBefore(Offset);
  if (Cursor.Line == SIZE_MAX || Cursor.Offset > Offset || Cursor.LineStart < FStarts[Mark])
    Cursor = {LineOfMark(Mark), FStarts[Mark], FStarts[Mark], 0};
  while (Cursor.Offset < Offset) {
    // A break that ends at Offset or before starts the next line; the CR of
    // a CR LF that Offset splits is a character of its line.
    const size_t Break = LineBreakAt(Text, Cursor.Offset, FBreaks);
    if (Break && Cursor.Offset + Break <= Offset) {
      Cursor.Offset += Break;
      Cursor.LineStart = Cursor.Offset;
      Cursor.Units = 0;
      ++Cursor.Line;
      continue;
    }
    const TCharacterSize Character = Size(Cursor.Offset);
    if (Inside == TInsideCharacter::Start && Cursor.Offset + Character.Bytes > Offset) break;
    Cursor.Offset += Character.Bytes;
    Cursor.Units += Character.Units;
  }
  return {Cursor.Line, Cursor.Units};
}

template <class TSize>
bool TLineTable::OffsetOf(std::string_view Text, TLineColumn Position, const TSize& Size, size_t& Offset) const {
  if (Position.Line >= FLines) {
    Offset = Text.size();
    return false;
  }
  size_t At = LineStart(Text, size_t(Position.Line));
  uint64_t Counted = 0;
  while (At < Text.size() && Counted < Position.Column && !LineBreakAt(Text, At, FBreaks)) {
    const TCharacterSize Character = Size(At);
    if (Counted + Character.Units > Position.Column) break;  // half of a surrogate pair
    Counted += Character.Units;
    At += Character.Bytes;
  }
  Offset = At;
  return Counted == Position.Column;
}

}  // namespace torvane
