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
#include <cstring>
#include <new>

#include "Scanner.h"

namespace torvane::cli {

namespace {

size_t PageSize() {
  static const size_t Page = size_t(sysconf(_SC_PAGESIZE));
  return Page;
}

size_t RoundUp(size_t Bytes, size_t Step) { return (Bytes + Step - 1) / Step * Step; }

// ---- Files that shrink -------------------------------------------------------

// A mapped file that shrinks takes its pages with it, and the next read of
// one raises SIGBUS. The handler puts a page of zeros in place of the lost
// one and lets the read go on: the scanner sees the end of the text there,
// and Shrank tells the caller. Only the file-backed part of the text being
// checked is mended; any other bus error ends the process as usual.
char* volatile GuardedFrom = nullptr;
char* volatile GuardedUntil = nullptr;
volatile sig_atomic_t GuardedFaulted = 0;

void OnBusError(int, siginfo_t* Info, void*) {
  auto* At = static_cast<char*>(Info->si_addr);
  char* From = GuardedFrom;
  if (From && At >= From && At < GuardedUntil) {
    auto* Page = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(At) & ~(PageSize() - 1));
    // mmap is a plain system call, safe in a handler.
    if (mmap(Page, PageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      GuardedFaulted = 1;
      return;
    }
  }
  signal(SIGBUS, SIG_DFL);  // the read faults again, and ends the process
}

void GuardAgainstShrinking(char* From, char* Until) {
  static bool Installed = false;
  if (!Installed) {
    PageSize();
    struct sigaction Action = {};
    Action.sa_sigaction = OnBusError;
    Action.sa_flags = SA_SIGINFO;
    sigemptyset(&Action.sa_mask);
    Installed = sigaction(SIGBUS, &Action, nullptr) == 0;
  }
  GuardedFrom = nullptr;
  GuardedFaulted = 0;
  GuardedUntil = Until;
  GuardedFrom = From;
}

// ---- Letting go of passed pages ----------------------------------------------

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
  const size_t Page = PageSize();
  char* Start = FText + (size_t(From - FText) + Page - 1) / Page * Page;
  char* End = FText + std::min(size_t(Until - FText) / Page * Page, FMapped);
  if (Start < End) madvise(Start, size_t(End - Start), MADV_DONTNEED);
}

bool TSourceText::Shrank() const {
  if (FFile < 0) return false;
  if (GuardedFrom == FText && GuardedFaulted) return true;
  struct stat Info;
  return fstat(FFile, &Info) == 0 && uint64_t(Info.st_size) < FSize;
}

void TSourceText::clear() {
  if (Scanned == this) {
    Scanned = nullptr;
    ReadPassed = nullptr;
  }
  if (FText && GuardedFrom == FText) GuardedFrom = nullptr;
  if (FText) munmap(FText, FReserved);
  if (FFile >= 0) close(FFile);
  FText = nullptr;
  FSize = FMapped = FReserved = 0;
  FFile = -1;
}

bool TSourceText::Map(int Fd, size_t Size, int& Error) {
  clear();
  const size_t Page = PageSize();
  const size_t Whole = Size / Page * Page;
  const size_t Reserved = RoundUp(Size + 1, Page);
  // Fresh zeroed pages, the file's whole pages mapped over their start, and
  // its last partial page copied: the byte after the file is a zero of ours.
  void* Base = mmap(nullptr, Reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Base == MAP_FAILED) {
    Error = errno;
    return false;
  }
  auto* Text = static_cast<char*>(Base);
  for (size_t Got = Whole; Got < Size;) {
    ssize_t Part = pread(Fd, Text + Got, Size - Got, off_t(Got));
    if (Part < 0 && errno == EINTR) continue;
    if (Part <= 0) {
      Error = Part < 0 ? errno : EIO;  // shrank meanwhile: read it as it is now
      munmap(Base, Reserved);
      return false;
    }
    Got += size_t(Part);
  }
  if (Whole && mmap(Text, Whole, PROT_READ, MAP_PRIVATE | MAP_FIXED, Fd, 0) == MAP_FAILED) {
    Error = errno;
    munmap(Base, Reserved);
    return false;
  }
  const int Kept = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  if (Kept < 0) {
    Error = errno;
    munmap(Base, Reserved);
    return false;
  }
  if (Whole) {
    madvise(Text, Whole, MADV_SEQUENTIAL);
    GuardAgainstShrinking(Text, Text + Whole);
  }
  FText = Text;
  FSize = Size;
  FMapped = Whole;
  FReserved = Reserved;
  FFile = Kept;
  Scanned = this;
  ScannedReleased = FText;
  ReadPassed = ReleaseBehind;
  ReadMark = Beyond(FText, ReleaseStep);
  return true;
}

bool TSourceText::Read(int Fd, uint64_t MaxSize, size_t SizeHint, int& Error) {
  clear();
  // One byte more than allowed tells a text that is too large.
  const uint64_t Limit = MaxSize + 1;
  // Room for the text read and the NUL after it, never more.
  const size_t Largest = RoundUp(size_t(Limit) + 1, PageSize());
  size_t Capacity = std::min(RoundUp(std::max(SizeHint + 1, size_t(1) << 16), PageSize()), Largest);
  void* Base = mmap(nullptr, Capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Base == MAP_FAILED) {
    Error = errno;
    return false;
  }
  auto* Text = static_cast<char*>(Base);
  size_t Kept = 0;     // bytes stored: up to and with the first NUL
  uint64_t Total = 0;  // bytes read
  bool SawNul = false;
  char Ignored[1 << 16];
  for (;;) {
    if (Total == Limit) {
      Error = TooLarge;
      munmap(Text, Capacity);
      return false;
    }
    if (!SawNul && Kept == Capacity) {
      // Grown in place or moved by the system, never copied.
      const size_t Larger = std::min(Capacity * 2, Largest);
      void* Moved = mremap(Text, Capacity, Larger, MREMAP_MAYMOVE);
      if (Moved == MAP_FAILED) {
        Error = errno;
        munmap(Text, Capacity);
        return false;
      }
      Text = static_cast<char*>(Moved);
      Capacity = Larger;
    }
    char* Into = SawNul ? Ignored : Text + Kept;
    const size_t Room = SawNul ? sizeof Ignored : Capacity - Kept;
    ssize_t Got = read(Fd, Into, size_t(std::min<uint64_t>(Room, Limit - Total)));
    if (Got < 0) {
      if (errno == EINTR) continue;
      Error = errno;
      munmap(Text, Capacity);
      return false;
    }
    if (Got == 0) break;
    Total += uint64_t(Got);
    if (SawNul) continue;
    if (const void* Nul = std::memchr(Into, 0, size_t(Got))) {
      SawNul = true;
      Kept = size_t(static_cast<const char*>(Nul) - Text) + 1;
    } else {
      Kept += size_t(Got);
    }
  }
  FText = Text;
  FSize = Kept;
  FReserved = Capacity;
  if (Kept == Capacity) {
    void* Moved = mremap(Text, Capacity, Capacity + PageSize(), MREMAP_MAYMOVE);
    if (Moved == MAP_FAILED) {
      Error = errno;
      clear();
      return false;
    }
    FText = static_cast<char*>(Moved);
    FReserved = Capacity + PageSize();
  }
  FText[Kept] = '\0';  // over what followed a NUL in the same read
  return true;
}

bool TSourceText::Assign(const char* Bytes, size_t Size, int& Error) {
  clear();
  const size_t Reserved = RoundUp(Size + 1, PageSize());
  // Every page is written at once: one call fills them all, rather than a
  // fault for each.
  void* Base = mmap(nullptr, Reserved, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (Base == MAP_FAILED) {
    Error = errno;
    return false;
  }
  FText = static_cast<char*>(Base);
  std::memcpy(FText, Bytes, Size);  // the page's zeros end it
  FSize = Size;
  FReserved = Reserved;
  return true;
}

bool ReadSource(const std::string& Arg, TSource& Source, std::string& Reason, uint64_t MaxSize) {
  int Error = 0;
  bool Ok = false;
  Source.Path = Arg == "-" ? "<stdin>" : Arg;
  const int Fd = Arg == "-" ? STDIN_FILENO : open(Arg.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat Info;
  if (Fd < 0 || fstat(Fd, &Info) != 0) {
    Error = errno;
  } else if (S_ISDIR(Info.st_mode)) {
    Error = EISDIR;
  } else if (S_ISREG(Info.st_mode) && uint64_t(Info.st_size) > MaxSize) {
    Error = TSourceText::TooLarge;  // refused unread
  } else {
    const bool Regular = S_ISREG(Info.st_mode) && Info.st_size > 0;
    // A regular file that cannot be mapped is read like any other.
    Ok = (Regular && Source.Text.Map(Fd, size_t(Info.st_size), Error)) ||
         Source.Text.Read(Fd, MaxSize, Regular ? size_t(Info.st_size) : 0, Error);
  }
  if (Fd > STDIN_FILENO) close(Fd);
  if (!Ok) {
    if (Error == TSourceText::TooLarge)
      Reason = "larger than " + std::to_string(MaxSize) + " bytes";
    else if (Error == ENOMEM)
      Reason = "not enough memory to read it";
    else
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

}  // namespace torvane::cli
