#include "OneLine.h"

namespace torvane {

QString OneLine(const std::string& Text) {
  static const char Hex[] = "0123456789ABCDEF";
  QString Line;
  Line.reserve(qsizetype(Text.size()));
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || (Byte >= 0x7F && Byte < 0xA0)) {
      Line += QLatin1String("\\x");
      Line += QLatin1Char(Hex[Byte >> 4]);
      Line += QLatin1Char(Hex[Byte & 15]);
    } else {
      Line += QChar(char16_t(Byte));
    }
  }
  return Line;
}

}  // namespace torvane
