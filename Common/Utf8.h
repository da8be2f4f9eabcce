// Well-formed UTF-8 in byte strings that may hold other bytes too: file
// names, and script text a user's editor may show as UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace torvane {

// The length (2 to 4) of the well-formed UTF-8 sequence of a character
// above U+007F at Text[At], or 0 when none starts there.
size_t Utf8SequenceLength(std::string_view Text, size_t At);

}  // namespace torvane
