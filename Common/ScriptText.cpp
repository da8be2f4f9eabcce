#include "ScriptText.h"

namespace torvane {

namespace {

void AppendLatin1(std::string& Out, unsigned char Byte) {
  if (Byte < 0x80) {
    Out += char(Byte);
  } else {
    Out += char(0xC0 | (Byte >> 6));
    Out += char(0x80 | (Byte & 0x3F));
  }
}

}  // namespace

size_t Utf8SequenceLength(std::string_view Text, size_t I) {
  auto At = [&](size_t K) { return static_cast<unsigned char>(Text[K]); };
  const unsigned char Lead = At(I);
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
  if (Text.size() - I < Length) return 0;
  for (size_t K = 1; K < Length; ++K) {
    if ((At(I + K) & 0xC0) != 0x80) return 0;
    Code = (Code << 6) | (At(I + K) & 0x3F);
  }
  static const uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (Code < Smallest[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return Length;
}

bool IsUtf8WithNonAscii(std::string_view Bytes) {
  bool NonAscii = false;
  for (size_t I = 0; I < Bytes.size();) {
    if (static_cast<unsigned char>(Bytes[I]) < 0x80) {
      ++I;
      continue;
    }
    const size_t Length = Utf8SequenceLength(Bytes, I);
    if (!Length) return false;
    NonAscii = true;
    I += Length;
  }
  return NonAscii;
}

TScriptEncoding EncodingOf(std::string_view Bytes) {
  return IsUtf8WithNonAscii(Bytes) ? TScriptEncoding::Utf8 : TScriptEncoding::Latin1;
}

std::string ScriptToUtf8(std::string_view Bytes, TScriptEncoding Encoding) {
  std::string Out;
  Out.reserve(Bytes.size());
  for (size_t I = 0; I < Bytes.size();) {
    const auto Byte = static_cast<unsigned char>(Bytes[I]);
    const size_t Length =
        Byte >= 0x80 && Encoding == TScriptEncoding::Utf8 ? Utf8SequenceLength(Bytes, I) : 0;
    if (Length) {
      Out.append(Bytes, I, Length);
      I += Length;
    } else {
      AppendLatin1(Out, Byte);
      ++I;
    }
  }
  return Out;
}

}  // namespace torvane
