#include "Source.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Output.h"
#include "Scanner.h"

namespace torvane::cli {

namespace {

// A mapped file that shrinks while it is checked takes its pages with it, and
// the next read of one of them raises SIGBUS: end with a message naming the
// file, as for a file that cannot be read, rather than with a crash.
char ShrunkMessage[1024];

void OnShrunkFile(int) {
  ssize_t Ignored = write(STDERR_FILENO, ShrunkMessage, std::strlen(ShrunkMessage));
  (void)Ignored;
  _exit(2);
}

void CatchShrunkFiles() {
  static bool Installed = false;
  if (Installed) return;
  struct sigaction Action = {};
  Action.sa_handler = OnShrunkFile;
  sigemptyset(&Action.sa_mask);
  Installed = sigaction(SIGBUS, &Action, nullptr) == 0;
}

// The mapped text the scanner is in, most likely: the last one mapped.
const TSourceText* Scanned = nullptr;
constexpr size_t ReleaseStep = size_t(1) << 20;
// Kept behind the scanner: a token or a range may reach back a little.
constexpr size_t ReleaseMargin = size_t(1) << 16;

// Positions compared as numbers: the cursor may be in a child's own text.
const char* Beyond(const char* Position, size_t Bytes) {
  return reinterpret_cast<const char*>(uintptr_t(Position) + Bytes);
}

const char* ScannedReleased = nullptr;  // the pages of Scanned before it are let go

void ReleaseBehind(const char* Cursor) {
  ReadMark = Beyond(Cursor, ReleaseStep);
  if (!Scanned) return;
  const uintptr_t Offset = uintptr_t(Cursor) - uintptr_t(Scanned->data());
  if (Offset <= ReleaseMargin || Offset >= Scanned->size()) return;
  const char* Until = Scanned->data() + (Offset - ReleaseMargin);
  if (Until > ScannedReleased) {
    Scanned->Release(ScannedReleased, Until);
    ScannedReleased = Until;
  }
}

}  // namespace

void TSourceText::Release(const char* From, const char* Until) const {
  if (!FMapped) return;
  const size_t Page = size_t(sysconf(_SC_PAGESIZE));
  char* Start = FMapped + (size_t(From - FMapped) + Page - 1) / Page * Page;
  char* End = FMapped + size_t(Until - FMapped) / Page * Page;
  if (Start < End) madvise(Start, size_t(End - Start), MADV_DONTNEED);
}

void TSourceText::clear() {
  if (Scanned == this) {
    Scanned = nullptr;
    ReadPassed = nullptr;
  }
  if (FMapped) munmap(FMapped, FReserved);
  FMapped = nullptr;
  FMappedSize = FReserved = 0;
  FBuffer.clear();
}

bool TSourceText::Map(int Fd, size_t Size, int& Error) {
  clear();
  const size_t Page = size_t(sysconf(_SC_PAGESIZE));
  const size_t Reserved = (Size + 1 + Page - 1) / Page * Page;
  // Zeroed pages first, then the file over their start: the byte after the
  // file is a zero of either the mapping's last page or the page after it.
  void* Base = mmap(nullptr, Reserved, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Base == MAP_FAILED) {
    Error = errno;
    return false;
  }
  if (mmap(Base, Size, PROT_READ, MAP_PRIVATE | MAP_FIXED, Fd, 0) == MAP_FAILED) {
    Error = errno;
    munmap(Base, Reserved);
    return false;
  }
  CatchShrunkFiles();
  madvise(Base, Size, MADV_SEQUENTIAL);
  FMapped = static_cast<char*>(Base);
  FMappedSize = Size;
  FReserved = Reserved;
  Scanned = this;
  ScannedReleased = FMapped;
  ReadPassed = ReleaseBehind;
  ReadMark = Beyond(FMapped, ReleaseStep);
  return true;
}

namespace {

constexpr int TooLarge = -1;

// Reads Fd to its end, or until it has given more than MaxSize bytes: a
// regular file is mapped, anything else read in blocks (a regular file that
// cannot be mapped too). A regular file larger than MaxSize is refused unread.
bool ReadAll(int Fd, TSourceText& Source, int& Error, uint64_t MaxSize) {
  struct stat Info;
  if (fstat(Fd, &Info) != 0) {
    Error = errno;
    return false;
  }
  if (S_ISDIR(Info.st_mode)) {
    Error = EISDIR;
    return false;
  }
  if (S_ISREG(Info.st_mode) && uint64_t(Info.st_size) > MaxSize) {
    Error = TooLarge;
    return false;
  }
  if (S_ISREG(Info.st_mode) && Info.st_size > 0 && Source.Map(Fd, size_t(Info.st_size), Error))
    return true;
  std::vector<char>& Text = Source.Buffer();
  // One byte more than allowed tells a text that is too large.
  const size_t Limit = size_t(MaxSize) + 1;
  size_t Capacity = S_ISREG(Info.st_mode) ? size_t(Info.st_size) + 1 : size_t(1) << 16;
  size_t Size = 0;
  Text.resize(std::min(Capacity, Limit));
  for (;;) {
    if (Size == Limit) {
      Error = TooLarge;
      return false;
    }
    if (Size == Text.size()) Text.resize(std::min(Text.size() * 2, Limit));
    ssize_t Got = read(Fd, Text.data() + Size, Text.size() - Size);
    if (Got < 0) {
      if (errno == EINTR) continue;
      Error = errno;
      return false;
    }
    if (Got == 0) break;
    Size += size_t(Got);
  }
  Text.resize(Size + 1);
  Text[Size] = '\0';
  return true;
}

}  // namespace

bool ReadSource(const std::string& Arg, TSource& Source, std::string& Reason, uint64_t MaxSize) {
  int Error = 0;
  bool Ok;
  if (Arg == "-") {
    Source.Path = "<stdin>";
    Ok = ReadAll(STDIN_FILENO, Source.Text, Error, MaxSize);
  } else {
    Source.Path = Arg;
    std::snprintf(ShrunkMessage, sizeof ShrunkMessage,
                  "torvane-check: %s: the file shrank while it was checked\n",
                  TerminalName(Source.Path).c_str());
    int Fd = open(Arg.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
      Error = errno;
      Ok = false;
    } else {
      Ok = ReadAll(Fd, Source.Text, Error, MaxSize);
      close(Fd);
    }
  }
  if (!Ok) {
    Reason = Error == TooLarge ? "larger than " + std::to_string(MaxSize) + " bytes"
                               : std::strerror(Error);
    Source.Text.clear();
  }
  return Ok;
}

TTextPosition PositionOf(const char* Text, const char* At) {
  uint64_t Line = 1;
  const char* LineStart = Text;
  for (const char* P = Text; P < At; ++P) {
    if (*P == '\n' || *P == '\r') {
      if (*P == '\r' && P + 1 < At && P[1] == '\n') ++P;
      ++Line;
      LineStart = P + 1;
    }
  }
  return {Line, uint64_t(At - LineStart) + 1};
}

}  // namespace torvane::cli
