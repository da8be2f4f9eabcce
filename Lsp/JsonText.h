// JSON written straight into a string, for answers too large to build as
// json values first (the symbols or tokens of a whole map script).
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "JsonString.h"
#include "Text.h"

namespace torvane::lsp {

inline void AppendNumber(std::string& Out, uint64_t Value) {
  char Digits[24];
  auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Out.append(Digits, End);
}

// Bytes as a JSON string: bytes 0x80 to 0xFF as the characters U+0080 to
// U+00FF, control bytes escaped.
inline void AppendString(std::string& Out, std::string_view Bytes) { AppendJsonString(Out, Bytes); }

inline void AppendPosition(std::string& Out, TPosition Position) {
  Out += "{\"line\":";
  AppendNumber(Out, Position.Line);
  Out += ",\"character\":";
  AppendNumber(Out, Position.Character);
  Out += '}';
}

inline void AppendRange(std::string& Out, TPosition Start, TPosition End) {
  Out += "{\"start\":";
  AppendPosition(Out, Start);
  Out += ",\"end\":";
  AppendPosition(Out, End);
  Out += '}';
}

}  // namespace torvane::lsp
