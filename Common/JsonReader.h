// A small JSON reader for the files the programs read (torvane.json): every
// value keeps where it was written, so that a wrong one is reported at its
// line and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct TJsonMember;

struct TJsonValue {
  enum TKind : uint8_t { Null, Boolean, Number, String, Array, Object };
  TKind Kind = Null;
  size_t Offset = 0;                  // of its first byte in the text
  bool True = false;                  // a boolean's value
  std::string Text;                   // a string's characters in UTF-8, a number as written
  std::vector<TJsonValue> Items;      // an array's
  std::vector<TJsonMember> Members;   // an object's, in the order written

  // "null", "a boolean", "a number", "a string", "an array" or "an object".
  const char* KindName() const;
};

struct TJsonMember {
  std::string Name;
  size_t Offset = 0;  // of the name's quote
  TJsonValue Value;
};

struct TJsonError {
  std::string Message;
  size_t Offset = 0;
};

// Reads the JSON text Text (UTF-8, a byte order mark before it allowed) into
// Value; false, with Error, when it is not one well-formed value.
bool ReadJson(std::string_view Text, TJsonValue& Value, TJsonError& Error);

}  // namespace torvane
