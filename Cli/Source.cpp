#include "Source.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Output.h"
#include "Platform.h"
#include "Scanner.h"

namespace torvane::cli {

namespace {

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
  if (FMapped) ReleaseMapped(FMapped, From, Until);
}

void TSourceText::clear() {
  if (Scanned == this) {
    Scanned = nullptr;
    ReadPassed = nullptr;
  }
  if (FMapped) Unmap(FMapped, FReserved);
  FMapped = nullptr;
  FMappedSize = FReserved = 0;
  FBuffer.clear();
}

bool TSourceText::Map(int Fd, size_t Size, int& Error) {
  clear();
  size_t Reserved = 0;
  char* Base = MapFile(Fd, Size, Reserved, Error);
  if (!Base) return false;
  FMapped = Base;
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
  TFileStatus Info;
  if (!StatusOf(Fd, Info)) {
    Error = errno;
    return false;
  }
  if (Info.Directory) {
    Error = EISDIR;
    return false;
  }
  if (Info.Regular && Info.Size > MaxSize) {
    Error = TooLarge;
    return false;
  }
  if (Info.Regular && Info.Size > 0 && Source.Map(Fd, size_t(Info.Size), Error)) return true;
  std::vector<char>& Text = Source.Buffer();
  // One byte more than allowed tells a text that is too large.
  const size_t Limit = size_t(MaxSize) + 1;
  size_t Capacity = Info.Regular ? size_t(Info.Size) + 1 : size_t(1) << 16;
  size_t Size = 0;
  Text.resize(std::min(Capacity, Limit));
  for (;;) {
    if (Size == Limit) {
      Error = TooLarge;
      return false;
    }
    if (Size == Text.size()) Text.resize(std::min(Text.size() * 2, Limit));
    long long Got = ReadSome(Fd, Text.data() + Size, Text.size() - Size);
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
    Ok = ReadAll(StandardInput, Source.Text, Error, MaxSize);
  } else {
    Source.Path = Arg;
    OnShrunkFile(("torvane-check: " + TerminalName(Source.Path) +
                  ": the file shrank while it was checked\n").c_str());
    int Fd = OpenForReading(Arg);
    if (Fd < 0) {
      Error = errno;
      Ok = false;
    } else {
      Ok = ReadAll(Fd, Source.Text, Error, MaxSize);
      CloseFile(Fd);
    }
  }
  if (!Ok) {
    Reason = Error == TooLarge ? "larger than " + std::to_string(MaxSize) + " bytes"
                               : ErrorText(Error);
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
