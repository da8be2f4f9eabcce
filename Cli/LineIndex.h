// Lines and columns of byte offsets in a text, for reports that locate their
// results by both.
#pragma once

#include <cstdint>
#include <vector>

namespace torvane::cli {

// Finds the line and column of any offset of a NUL-terminated text, as the
// scanner counts lines (LF, CR and CR LF each end one), and columns in
// characters as an editor shows the text as UTF-8: a well-formed UTF-8
// sequence is one character, and so is every other byte. It keeps where
// each block of 1 KiB starts, not every line: twelve bytes per KiB of
// text, and a lookup reads at most one block.
class TLineIndex {
 public:
  struct TPosition {
    uint64_t Line;    // from 1
    uint64_t Column;  // from 1, in characters
  };

  // Indexes Text up to its first NUL; Text must stay alive while At is used.
  void Build(const char* Text);
  // Offsets past the end of the text count as its end. An offset inside a
  // character has that character's column.
  TPosition At(uint64_t Offset) const;

 private:
  static constexpr unsigned BlockBits = 10;
  struct TBlockStart {
    uint32_t Line;       // lines that end before the block, from 0
    uint32_t Column;     // characters of that line that begin before the block
    uint32_t Tail;       // bytes at the block's start that end such a character
  };

  // The bytes of the character at I: 1, or 2 to 4 for a UTF-8 sequence.
  uint64_t CharacterLength(uint64_t I) const;

  const char* FText = nullptr;
  uint64_t FSize = 0;
  std::vector<TBlockStart> FBlocks;
};

}  // namespace torvane::cli
