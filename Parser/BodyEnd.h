// Where functions' bodies end, found without checking them: the lines of a
// stretch of text that start with "endfunction", or with what would end a
// body there otherwise, looked at on any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace torvane {

enum TLineMarkKind : uint8_t {
  lmEndFunction,  // "endfunction"
  // "function", "native", "constant", "globals", a directive, or a NUL: a
  // body ends there otherwise, or opens a child document.
  lmElsewhere,
};

// A line that starts with one of those, after blanks.
struct TLineMark {
  uint32_t First;      // the offset of the word or directive
  uint32_t LineStart;  // the offset of the line's first byte
  uint32_t Line;       // the line breaks before the line, from the stretch's start
  TLineMarkKind Kind;
};

// Appends to Marks the marks of the lines that start in [From, To) of Text
// (a line starts after a line break, as the scanner counts them, and at
// offset 0), in order, and returns the number of line breaks in [From, To),
// a CR LF counted where its LF is. A NUL in [From, To) is marked and ends
// the search; there is one at or after To. What a line holds is not looked
// at past its start, so a line inside a string that spans lines is taken
// for one of code.
uint32_t MarkLines(const char* Text, uint32_t From, uint32_t To, std::vector<TLineMark>& Marks);

}  // namespace torvane
