/*
 * Writes a quoted JSON string byte by byte, taking each byte as one Latin-1 character and putting
 * out UTF-8.
 */
#include "JsonText.h"

namespace torvane::lsp {

void AppendString(std::string& Out, std::string_view Bytes) {
  static const char Hex[] = "0123456789abcdef";
  Out += '"';
  for (char C : Bytes) {
    auto Byte = static_cast<unsigned char>(C);
    if (Byte == '"' || Byte == '\\') {
      Out += '\\';
      Out += C;
    } else if (Byte < 0x20) {
      Out += "\\u00";
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
    } else if (Byte < 0x80) {
      Out += C;
    } else {
      // Two UTF-8 bytes cover this range: 0xE9 becomes C3 A9.
      Out += char(0xC0 | (Byte >> 6));
      Out += char(0x80 | (Byte & 0x3F));
    }
  }
  Out += '"';
}

}  // namespace torvane::lsp
