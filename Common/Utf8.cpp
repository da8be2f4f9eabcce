#include "Utf8.h"

#include <cstdint>

namespace torvane {

size_t Utf8SequenceLength(std::string_view Text, size_t I) {
  auto At = [&](size_t K) { return static_cast<unsigned char>(Text[K]); };
  unsigned char Lead = At(I);
  size_t Length;
  uint32_t Code;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
    Code = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    Code = Lead & 0x0F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    Code = Lead & 0x07;
  } else {
    return 0;
  }
  if (I + Length > Text.size()) return 0;
  for (size_t K = 1; K < Length; ++K) {
    if ((At(I + K) & 0xC0) != 0x80) return 0;
    Code = (Code << 6) | (At(I + K) & 0x3F);
  }
  static const uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (Code < Smallest[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return Length;
}

}  // namespace torvane
