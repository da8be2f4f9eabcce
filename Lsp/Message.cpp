#include "Message.h"

#include <random>
#include <stdexcept>
#include <vector>

#include "ScriptText.h"

namespace torvane::lsp {

namespace {

// Strings at least this long are decoded here.
constexpr size_t LongString = 4096;

[[noreturn]] void Invalid(const char* Why) {
  std::string Message = "invalid string: ";
  throw std::invalid_argument(Message.append(Why));
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The four hex digits at Text[I], or -1.
long Hex4(std::string_view Text, size_t I) {
  if (I + 4 > Text.size()) return -1;
  long Value = 0;
  for (size_t K = 0; K < 4; ++K) {
    int Digit = HexDigit(Text[I + K]);
    if (Digit < 0) return -1;
    Value = Value * 16 + Digit;
  }
  return Value;
}

// The value of the JSON string literal Literal (without its quotes).
std::string Decode(std::string_view Literal) {
  std::string Out;
  Out.reserve(Literal.size());
  for (size_t I = 0; I < Literal.size();) {
    size_t Plain = I;
    while (Plain < Literal.size()) {
      auto C = static_cast<unsigned char>(Literal[Plain]);
      if (C < 0x20 || C >= 0x80 || C == '\\') break;
      ++Plain;
    }
    Out.append(Literal, I, Plain - I);
    I = Plain;
    if (I == Literal.size()) break;
    auto C = static_cast<unsigned char>(Literal[I]);
    if (C < 0x20) Invalid("control character must be escaped");
    if (C >= 0x80) {
      size_t Length = Utf8SequenceLength(Literal, I);
      if (!Length) Invalid("ill-formed UTF-8 byte");
      Out.append(Literal, I, Length);
      I += Length;
      continue;
    }
    if (I + 1 >= Literal.size()) Invalid("unfinished escape");
    const char Escape = Literal[I + 1];
    I += 2;
    switch (Escape) {
      case '"': Out += '"'; break;
      case '\\': Out += '\\'; break;
      case '/': Out += '/'; break;
      case 'b': Out += '\b'; break;
      case 'f': Out += '\f'; break;
      case 'n': Out += '\n'; break;
      case 'r': Out += '\r'; break;
      case 't': Out += '\t'; break;
      case 'u': {
        long Code = Hex4(Literal, I);
        if (Code < 0) Invalid("'\\u' must be followed by 4 hex digits");
        I += 4;
        if (Code >= 0xDC00 && Code <= 0xDFFF) Invalid("surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
        if (Code >= 0xD800 && Code <= 0xDBFF) {
          long Low = I + 1 < Literal.size() && Literal[I] == '\\' && Literal[I + 1] == 'u' ? Hex4(Literal, I + 2) : -1;
          if (Low < 0xDC00 || Low > 0xDFFF) Invalid("surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          I += 6;
          Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
        }
        AppendUtf8(Out, static_cast<uint32_t>(Code));
        break;
      }
      default:
        Invalid("forbidden character after backslash");
    }
  }
  return Out;
}

// A string no client sends, which stands for a long string in the message
// given to the general parser: this text and the long string's number.
const std::string& MarkerPrefix() {
  static const std::string Prefix = [] {
    std::random_device Random;
    std::string Text = "torvane:";
    return Text.append(std::to_string(Random())).append(":").append(std::to_string(Random())).append(":");
  }();
  return Prefix;
}

}  // namespace

json ParseMessage(std::string_view Body) {
  std::string Reduced;
  std::vector<std::string> Long;
  size_t Copied = 0, Depth = 0;
  for (size_t I = 0; I < Body.size(); ++I) {
    const char C = Body[I];
    if (C == '[' || C == '{') {
      if (++Depth > MaxNesting)
        throw TNestingError("nested deeper than " + std::to_string(MaxNesting) + " levels");
      continue;
    }
    if ((C == ']' || C == '}') && Depth > 0) --Depth;
    if (C != '"') continue;
    size_t End = I + 1;
    while (End < Body.size() && Body[End] != '"') End += Body[End] == '\\' ? 2 : 1;
    if (End >= Body.size()) break;  // unterminated: the general parser says so
    if (End - I - 1 >= LongString) {
      Reduced.append(Body, Copied, I + 1 - Copied);
      Reduced.append("\\u0000").append(MarkerPrefix()).append(std::to_string(Long.size()));
      Long.push_back(Decode(Body.substr(I + 1, End - I - 1)));
      Copied = End;
    }
    I = End;
  }
  if (Long.empty()) return json::parse(Body);
  Reduced.append(Body, Copied, Body.size() - Copied);
  json Message = json::parse(Reduced);
  // Put the long strings back where their markers are.
  const std::string Prefix = std::string(1, '\0').append(MarkerPrefix());
  std::vector<json*> Pending = {&Message};
  while (!Pending.empty()) {
    json* Value = Pending.back();
    Pending.pop_back();
    if (Value->is_structured()) {
      for (json& Item : *Value) Pending.push_back(&Item);
    } else if (Value->is_string()) {
      const std::string& Text = Value->get_ref<const std::string&>();
      if (Text.size() > Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0) {
        size_t N = std::stoul(Text.substr(Prefix.size()));
        if (N < Long.size()) *Value = std::move(Long[N]);
      }
    }
  }
  return Message;
}

}  // namespace torvane::lsp
