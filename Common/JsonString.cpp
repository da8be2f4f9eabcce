#include "JsonString.h"

namespace torvane {

namespace {

void AppendJson(std::string& Out, std::string_view Text, bool Utf8) {
  static const char Hex[] = "0123456789abcdef";
  Out += '"';
  for (char C : Text) {
    auto Byte = static_cast<unsigned char>(C);
    if (Byte == '"' || Byte == '\\') {
      Out += '\\';
      Out += C;
    } else if (Byte < 0x20) {
      Out += "\\u00";
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
    } else if (Byte >= 0x80 && !Utf8) {
      Out += char(0xC0 | (Byte >> 6));
      Out += char(0x80 | (Byte & 0x3F));
    } else {
      Out += C;
    }
  }
  Out += '"';
}

}  // namespace

void AppendJsonString(std::string& Out, std::string_view Text) { AppendJson(Out, Text, false); }

void AppendJsonUtf8(std::string& Out, std::string_view Text) { AppendJson(Out, Text, true); }

}  // namespace torvane
