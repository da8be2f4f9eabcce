// Reading a message's JSON. The text of a document arrives as one JSON
// string of megabytes, which the general parser reads a character at a
// time; such strings are decoded here at the speed of a copy, and the rest
// of the message is parsed as usual.
#pragma once

#include <stdexcept>
#include <string_view>

#include "Protocol.h"

namespace torvane::lsp {

// Arrays and objects nested deeper than this are refused before the message
// is parsed: no message of the protocol comes near it, and every answer
// that holds a client's value (a completion item, say) is written by
// descending through it.
constexpr size_t MaxNesting = 256;

// A message that is valid JSON but nested too deep.
struct TNestingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The message in Body. Throws json::exception (from the general parser) or
// std::invalid_argument (from a long string) when Body is not valid JSON,
// TNestingError when it is nested deeper than MaxNesting.
json ParseMessage(std::string_view Body);

}  // namespace torvane::lsp
