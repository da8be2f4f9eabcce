#include "Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane::cli {

namespace {

// Reads Fd to its end. A regular file is read in one call of its size (more
// calls only if the kernel returns less or the file grows meanwhile).
bool ReadAll(int Fd, std::vector<char>& Text, int& Error) {
  struct stat Info;
  if (fstat(Fd, &Info) != 0) {
    Error = errno;
    return false;
  }
  if (S_ISDIR(Info.st_mode)) {
    Error = EISDIR;
    return false;
  }
  size_t Capacity = S_ISREG(Info.st_mode) ? size_t(Info.st_size) + 1 : size_t(1) << 16;
  size_t Size = 0;
  Text.resize(Capacity);
  for (;;) {
    if (Size == Text.size()) Text.resize(Text.size() * 2);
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

bool ReadSource(const std::string& Arg, TSource& Source, std::string& Reason) {
  int Error = 0;
  bool Ok;
  if (Arg == "-") {
    Source.Path = "<stdin>";
    Ok = ReadAll(STDIN_FILENO, Source.Text, Error);
  } else {
    Source.Path = Arg;
    int Fd = open(Arg.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
      Error = errno;
      Ok = false;
    } else {
      Ok = ReadAll(Fd, Source.Text, Error);
      close(Fd);
    }
  }
  if (!Ok) {
    Reason = std::strerror(Error);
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

const char* FindEmbeddedNul(const TSource& Source) {
  size_t Size = Source.Text.size() - 1;
  return static_cast<const char*>(std::memchr(Source.Text.data(), 0, Size));
}

}  // namespace torvane::cli
