// Reading the files to check.
#pragma once

#include <cstdint>
#include <string>

#include "Scanner.h"

namespace torvane::cli {

// The bytes of one source followed by a NUL. A regular file is mapped into
// memory, all but its last partial page, which is copied with the NUL after
// it: a file that grows while it is checked changes nothing, and the text
// always ends where it ended when it was read. Anything else is read into
// memory that grows in place; after a NUL byte, which ends the text for the
// scanner, the rest of a stream is only counted. Windows maps no file: every
// file is read whole, and is then as it was while it was read.
class TSourceText {
 public:
  TSourceText() = default;
  TSourceText(const TSourceText&) = delete;
  TSourceText& operator=(const TSourceText&) = delete;
  ~TSourceText() { clear(); }

  const char* data() const { return FText; }
  // The bytes with the terminating NUL.
  size_t size() const { return FText ? FSize + 1 : 0; }
  void clear();

  // Maps the Size bytes of the regular file Fd (see TReleasePassedPages).
  // Keeps a descriptor of the file of its own, for Shrank. False where files
  // are not mapped.
  bool Map(int Fd, size_t Size, int& Error);
  bool Mapped() const { return FMapped != 0; }
  // Reads Fd to its end, or until it has given more than MaxSize bytes
  // (Error is then TooLarge). SizeHint is the size expected, or 0. Whole
  // keeps what follows a NUL byte too, as a mapped file has it (a map
  // archive is read from its bytes).
  bool Read(int Fd, uint64_t MaxSize, size_t SizeHint, int& Error, bool Whole = false);
  // Holds a copy of [Bytes, Bytes + Size): a script taken out of an archive.
  bool Assign(const char* Bytes, size_t Size, int& Error);
  // Lets go of the mapped pages that lie wholly in [From, Until).
  void Release(const char* From, const char* Until) const;
  // Whether the mapped file has become shorter than the text since it was
  // mapped. Pages it lost read as zeros rather than ending the process.
  bool Shrank() const;

  static constexpr int TooLarge = -1;

 private:
  char* FText = nullptr;
  size_t FSize = 0;      // without the NUL
  size_t FMapped = 0;    // the bytes at the start that are mapped from the file
  size_t FReserved = 0;  // of the whole mapping
  int FFile = -1;        // a descriptor of the mapped file
};

// While it lives, a check on the thread that made it lets go of the pages
// of Text, when mapped, that the scanner has passed (they are read from the
// file again if used): a large file does not stay resident as a whole.
class TReleasePassedPages {
 public:
  explicit TReleasePassedPages(const TSourceText& Text);
  ~TReleasePassedPages();
  TReleasePassedPages(const TReleasePassedPages&) = delete;
  TReleasePassedPages& operator=(const TReleasePassedPages&) = delete;

 private:
  static void Passed(void* User, const char* Cursor);

  const TSourceText& FText;
  const char* FReleased;  // the pages before it are let go
  // The scanner's hook as it was, put back at the end.
  TReadPassed FOuter;
  void* FOuterUser;
  const char* FOuterMark;
};

struct TSource {
  std::string Path;     // as shown in messages; "<stdin>" for "-"; "ARCHIVE:ENTRY" for a map's file
  std::string Archive;  // the map archive the text was taken out of, or empty
  std::string Entry;    // the text's name inside it
  TSourceText Text;     // the whole file, NUL-terminated
};

// The largest text checked: every position, length and line number of the
// text, its terminating NUL included, fits in a signed 32-bit integer.
inline constexpr uint64_t MaxSourceSize = 0x7FFFFFFF;

// Reads Arg ("-" is standard input) whole into Source. On failure returns
// false and sets Reason: "not enough memory to read it", "larger than N
// bytes" for a text beyond MaxSize (then at most MaxSize + 1 bytes have been
// read), or the system's text for the error.
bool ReadSource(const std::string& Arg, TSource& Source, std::string& Reason,
                uint64_t MaxSize = MaxSourceSize);

}  // namespace torvane::cli
