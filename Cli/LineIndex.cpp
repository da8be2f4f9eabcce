#include "LineIndex.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ScriptText.h"

namespace torvane::cli {

namespace {

// A line starts after the byte at I: an LF, or a CR that no LF follows.
inline bool EndsLine(const char* Text, uint64_t I) {
  return Text[I] == '\n' || (Text[I] == '\r' && Text[I + 1] != '\n');
}

}  // namespace

uint64_t TLineIndex::CharacterLength(uint64_t I) const {
  if (static_cast<unsigned char>(FText[I]) < 0x80) return 1;
  return std::max<uint64_t>(1, Utf8SequenceLength(std::string_view(FText, FSize), I));
}

void TLineIndex::Build(const char* Text) {
  FText = Text;
  FSize = std::strlen(Text);
  FBlocks.clear();
  FBlocks.reserve((FSize >> BlockBits) + 1);
  constexpr uint64_t BlockSize = uint64_t(1) << BlockBits;
  uint32_t Line = 0, Column = 0;
  uint64_t NextBlock = 0;
  for (uint64_t I = 0;;) {
    if (I == NextBlock) {
      FBlocks.push_back({Line, Column, 0});
      NextBlock += BlockSize;
    }
    if (I == FSize) break;
    uint64_t Length = 1;
    if (EndsLine(Text, I)) {
      ++Line;
      Column = 0;
    } else {
      Length = CharacterLength(I);
      ++Column;
    }
    I += Length;
    // A character that runs into the next block is counted in it.
    if (I > NextBlock) {
      FBlocks.push_back({Line, Column, uint32_t(I - NextBlock)});
      NextBlock += BlockSize;
    }
  }
}

TLineIndex::TPosition TLineIndex::At(uint64_t Offset) const {
  Offset = std::min(Offset, FSize);
  const TBlockStart& Block = FBlocks[Offset >> BlockBits];
  const uint64_t Start = Offset >> BlockBits << BlockBits;
  uint64_t Line = Block.Line, Column = Block.Column;
  if (Offset < Start + Block.Tail) return {Line + 1, Column};  // inside the character before the block
  for (uint64_t I = Start + Block.Tail; I < Offset;) {
    if (EndsLine(FText, I)) {
      ++Line;
      Column = 0;
      ++I;
      continue;
    }
    const uint64_t Length = CharacterLength(I);
    if (I + Length > Offset) break;  // Offset is inside this character
    ++Column;
    I += Length;
  }
  return {Line + 1, Column + 1};
}

}  // namespace torvane::cli
