#include "ScriptText.h"

namespace torvane {

void AppendUtf8(std::string& Out, uint32_t Code) {
  if (Code < 0x80) {
    Out += char(Code);
  } else if (Code < 0x800) {
    Out += char(0xC0 | (Code >> 6));
    Out += char(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += char(0xE0 | (Code >> 12));
    Out += char(0x80 | ((Code >> 6) & 0x3F));
    Out += char(0x80 | (Code & 0x3F));
  } else {
    Out += char(0xF0 | (Code >> 18));
    Out += char(0x80 | ((Code >> 12) & 0x3F));
    Out += char(0x80 | ((Code >> 6) & 0x3F));
    Out += char(0x80 | (Code & 0x3F));
  }
}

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
      AppendUtf8(Out, Byte);
      ++I;
    }
  }
  return Out;
}

void AppendScriptBytes(std::string& Out, std::string_view Text, TScriptEncoding Encoding,
                       std::vector<size_t>& Wide, size_t Base) {
  if (Encoding == TScriptEncoding::Utf8) {
    Out.append(Text);
    return;
  }
  Out.reserve(Out.size() + Text.size());
  for (size_t I = 0; I < Text.size();) {
    size_t Ascii = I;
    while (Ascii < Text.size() && static_cast<unsigned char>(Text[Ascii]) < 0x80) ++Ascii;
    if (Ascii > I) {
      Out.append(Text, I, Ascii - I);
      I = Ascii;
      continue;
    }
    const auto Lead = static_cast<unsigned char>(Text[I]);
    const size_t Length = Utf8SequenceLength(Text, I);
    if (!Length) {
      Out += Text[I++];
    } else if (Lead <= 0xC3) {  // U+0080 to U+00FF
      Out += char(((Lead & 0x1F) << 6) | (static_cast<unsigned char>(Text[I + 1]) & 0x3F));
      I += 2;
    } else {
      Wide.push_back(Base + Out.size());
      Out.append(Text, I, Length);
      I += Length;
    }
  }
}

}  // namespace torvane
