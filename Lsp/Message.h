// Reading a message's JSON. The text of a document arrives as one JSON
// string of megabytes, which the general parser reads a character at a
// time; such strings are decoded here at the speed of a copy, and the rest
// of the message is parsed as usual.
#pragma once

#include <string_view>

#include "Protocol.h"

namespace torvane::lsp {

// The message in Body. Throws json::exception (from the general parser) or
// std::invalid_argument (from a long string) when Body is not valid JSON.
json ParseMessage(std::string_view Body);

}  // namespace torvane::lsp
