// Reading the files to check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::cli {

struct TSource {
  std::string Path;         // as shown in messages; "<stdin>" for "-"
  std::vector<char> Text;   // the whole file, NUL-terminated
};

// The largest text checked: every position, length and line number of the
// text, its terminating NUL included, fits in a signed 32-bit integer.
inline constexpr uint64_t MaxSourceSize = 0x7FFFFFFF;

// Reads Arg ("-" is standard input) whole into Source. On failure returns
// false and sets Reason to the system's text for the error, or to "larger
// than N bytes" for a text beyond MaxSize: then at most MaxSize + 1 bytes
// have been read.
bool ReadSource(const std::string& Arg, TSource& Source, std::string& Reason,
                uint64_t MaxSize = MaxSourceSize);

// A position as the scanner counts lines: LF, CR and CR LF each end one line.
// Both counted from 1; the column in bytes.
struct TTextPosition {
  uint64_t Line;
  uint64_t Column;
};

TTextPosition PositionOf(const char* Text, const char* At);

// The first NUL byte before the terminating one, or nullptr.
const char* FindEmbeddedNul(const TSource& Source);

}  // namespace torvane::cli
