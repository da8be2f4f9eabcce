#include "LineIndex.h"

#include <algorithm>

namespace torvane::cli {

namespace {

// A line starts after the byte at I: an LF, or a CR that no LF follows.
inline bool EndsLine(const char* Text, uint64_t I) {
  return Text[I] == '\n' || (Text[I] == '\r' && Text[I + 1] != '\n');
}

}  // namespace

void TLineIndex::Build(const char* Text) {
  FText = Text;
  FBlocks.clear();
  uint32_t Line = 0, LineStart = 0;
  uint64_t I = 0;
  for (;; ++I) {
    if ((I & ((uint64_t(1) << BlockBits) - 1)) == 0) FBlocks.push_back({Line, LineStart});
    if (!Text[I]) break;
    if (EndsLine(Text, I)) {
      ++Line;
      LineStart = uint32_t(I + 1);
    }
  }
  FSize = I;
}

TLineIndex::TPosition TLineIndex::At(uint64_t Offset) const {
  Offset = std::min(Offset, FSize);
  const TBlockStart& Block = FBlocks[Offset >> BlockBits];
  uint64_t Line = Block.Line, LineStart = Block.LineStart;
  for (uint64_t I = Offset >> BlockBits << BlockBits; I < Offset; ++I) {
    if (EndsLine(FText, I)) {
      ++Line;
      LineStart = I + 1;
    }
  }
  return {Line + 1, Offset - LineStart + 1};
}

}  // namespace torvane::cli
