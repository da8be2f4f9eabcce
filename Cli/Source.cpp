#include "Source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane::cli {

void TSourceText::clear() {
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
  if (mmap(Base, Size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, Fd, 0) == MAP_FAILED) {
    Error = errno;
    munmap(Base, Reserved);
    return false;
  }
  FMapped = static_cast<char*>(Base);
  FMappedSize = Size;
  FReserved = Reserved;
  return true;
}

namespace {

// Reads Fd to its end: a regular file is mapped, anything else read in
// blocks (a regular file that cannot be mapped too).
bool ReadAll(int Fd, TSourceText& Source, int& Error) {
  struct stat Info;
  if (fstat(Fd, &Info) != 0) {
    Error = errno;
    return false;
  }
  if (S_ISDIR(Info.st_mode)) {
    Error = EISDIR;
    return false;
  }
  if (S_ISREG(Info.st_mode) && Info.st_size > 0 && Source.Map(Fd, size_t(Info.st_size), Error))
    return true;
  std::vector<char>& Text = Source.Buffer();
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
