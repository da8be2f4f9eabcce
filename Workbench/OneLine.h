// Messages quote script text, which may hold line breaks and terminal
// control bytes; shown in a list item or a tooltip they must stay on one line.
#pragma once

#include <QString>

#include <string>

namespace torvane {

// The 8-bit Text as one line: bytes 0x00-0x1F, 0x7F and 0x80-0x9F as "\xNN"
// (two upper-case hexadecimal digits), every other byte as the Latin-1
// character of that code.
QString OneLine(const std::string& Text);

}  // namespace torvane
