#include "JsonString.h"

#include "ScriptText.h"

namespace torvane {

namespace {

const char Hex[] = "0123456789abcdef";

// A byte below 0x80 of a string literal: escaped where JSON wants it.
void AppendAscii(std::string& Out, char C) {
  auto Byte = static_cast<unsigned char>(C);
  if (Byte == '"' || Byte == '\\') {
    Out += '\\';
    Out += C;
  } else if (Byte < 0x20) {
    Out += "\\u00";
    Out += Hex[Byte >> 4];
    Out += Hex[Byte & 15];
  } else {
    Out += C;
  }
}

}  // namespace

void AppendJsonString(std::string& Out, std::string_view Text) {
  Out += '"';
  for (char C : Text) {
    auto Byte = static_cast<unsigned char>(C);
    if (Byte >= 0x80) {
      AppendUtf8(Out, Byte);
    } else {
      AppendAscii(Out, C);
    }
  }
  Out += '"';
}

void AppendJsonUtf8(std::string& Out, std::string_view Text) {
  Out += '"';
  for (char C : Text) {
    if (static_cast<unsigned char>(C) >= 0x80)
      Out += C;
    else
      AppendAscii(Out, C);
  }
  Out += '"';
}

void AppendJsonName(std::string& Out, std::string_view Name) {
  Out += '"';
  for (size_t I = 0; I < Name.size();) {
    auto Byte = static_cast<unsigned char>(Name[I]);
    if (Byte < 0x80) {
      AppendAscii(Out, Name[I++]);
    } else if (size_t Length = Utf8SequenceLength(Name, I)) {
      Out.append(Name.substr(I, Length));
      I += Length;
    } else {
      Out += "\\\\x";
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
      ++I;
    }
  }
  Out += '"';
}

}  // namespace torvane
