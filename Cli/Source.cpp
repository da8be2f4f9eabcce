#include "Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace torvane::cli {

namespace {

constexpr int TooLarge = -1;

// Reads Fd to its end, or until it has given more than MaxSize bytes. A
// regular file is read in one call of its size (more calls only if the
// kernel returns less or the file grows meanwhile); one larger than MaxSize
// is refused unread.
bool ReadAll(int Fd, std::vector<char>& Text, int& Error, uint64_t MaxSize) {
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
    Source.Text.shrink_to_fit();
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

const char* FindEmbeddedNul(const TSource& Source) {
  size_t Size = Source.Text.size() - 1;
  return static_cast<const char*>(std::memchr(Source.Text.data(), 0, Size));
}

}  // namespace torvane::cli
