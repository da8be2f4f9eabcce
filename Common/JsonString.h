// JSON string literals of 8-bit script text, written straight into a string.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// Text as a JSON string literal: bytes 0x80 to 0xFF stand for the characters
// U+0080 to U+00FF, control bytes are escaped.
void AppendJsonString(std::string& Out, std::string_view Text);

// Text that is valid UTF-8 already as a JSON string literal: its bytes as
// they are, control bytes escaped.
void AppendJsonUtf8(std::string& Out, std::string_view Text);

}  // namespace torvane
