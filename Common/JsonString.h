// JSON string literals of 8-bit script text and of file names, written
// straight into a string.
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
// A file name (or a system's message) as a JSON string literal: its UTF-8
// characters as they are, control bytes escaped, and each byte that is no
// part of well-formed UTF-8 as the four characters \xNN, as the text report
// shows it.
void AppendJsonName(std::string& Out, std::string_view Name);

}  // namespace torvane
