#include "Encoding.h"

#include <cstdint>

namespace torvane {

bool IsUtf8WithNonAscii(std::string_view Bytes) {
  bool NonAscii = false;
  const auto* P = reinterpret_cast<const uint8_t*>(Bytes.data());
  const uint8_t* End = P + Bytes.size();
  while (P < End) {
    const uint8_t B = *P;
    if (B < 0x80) {
      ++P;
      continue;
    }
    NonAscii = true;
    int Length;
    uint32_t Code, Least;
    if (B >= 0xC2 && B <= 0xDF) Length = 2, Code = B & 0x1F, Least = 0x80;
    else if (B >= 0xE0 && B <= 0xEF) Length = 3, Code = B & 0x0F, Least = 0x800;
    else if (B >= 0xF0 && B <= 0xF4) Length = 4, Code = B & 0x07, Least = 0x10000;
    else return false;
    if (End - P < Length) return false;
    for (int I = 1; I < Length; ++I) {
      if ((P[I] & 0xC0) != 0x80) return false;
      Code = Code << 6 | (P[I] & 0x3F);
    }
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    P += Length;
  }
  return NonAscii;
}

TLineEnd MostUsedLineEnd(std::string_view Bytes) {
  size_t CrLf = 0, Lf = 0, Cr = 0;
  for (size_t I = 0; I < Bytes.size(); ++I) {
    if (Bytes[I] == '\n') ++Lf;
    else if (Bytes[I] == '\r') {
      if (I + 1 < Bytes.size() && Bytes[I + 1] == '\n') ++CrLf, ++I;
      else ++Cr;
    }
  }
  if (CrLf >= Lf && CrLf >= Cr) return leCrLf;
  return Lf >= Cr ? leLf : leCr;
}

const char* LineEndName(TLineEnd End) {
  switch (End) {
    case leLf: return "LF";
    case leCr: return "CR";
    default: return "CR LF";
  }
}

}  // namespace torvane
