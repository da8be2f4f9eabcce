// Reading the files to check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::cli {

// The bytes of one source followed by a NUL: a regular file mapped into
// memory, anything else read into a buffer.
class TSourceText {
 public:
  TSourceText() = default;
  TSourceText(const TSourceText&) = delete;
  TSourceText& operator=(const TSourceText&) = delete;
  ~TSourceText() { clear(); }

  const char* data() const { return FMapped ? FMapped : FBuffer.data(); }
  // The bytes with the terminating NUL.
  size_t size() const { return FMapped ? FMappedSize + 1 : FBuffer.size(); }
  void clear();

  // Maps Size bytes of the regular file Fd, with a NUL after them. The
  // scanner then lets go of the pages it has passed (they are read from the
  // file again if used): a large file does not stay resident as a whole.
  bool Map(int Fd, size_t Size, int& Error);
  std::vector<char>& Buffer() { return FBuffer; }
  // Lets go of the mapped pages that lie wholly in [From, Until).
  void Release(const char* From, const char* Until) const;

 private:
  char* FMapped = nullptr;
  size_t FMappedSize = 0;
  size_t FReserved = 0;
  std::vector<char> FBuffer;
};

struct TSource {
  std::string Path;     // as shown in messages; "<stdin>" for "-"
  TSourceText Text;     // the whole file, NUL-terminated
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

}  // namespace torvane::cli
