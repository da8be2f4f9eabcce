#include "Source.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "Platform.h"
#include "Scanner.h"

namespace torvane::cli {

namespace {

size_t RoundUp(size_t Bytes, size_t Step) { return (Bytes + Step - 1) / Step * Step; }

constexpr size_t ReleaseStep = size_t(1) << 20;
// Kept behind the scanner: a token or a range may reach back a little.
constexpr size_t ReleaseMargin = size_t(1) << 16;

// Positions compared as numbers: the cursor may be in a child's own text.
const char* Beyond(const char* Position, size_t Bytes) {
  return reinterpret_cast<const char*>(uintptr_t(Position) + Bytes);
}

}  // namespace

void TSourceText::Release(const char* From, const char* Until) const {
  if (!FMapped) return;
  const size_t Page = PageSize();
  char* Start = FText + (size_t(From - FText) + Page - 1) / Page * Page;
  char* End = FText + std::min(size_t(Until - FText) / Page * Page, FMapped);
  if (Start < End) ReleasePages(Start, size_t(End - Start));
}

bool TSourceText::Shrank() const {
  return FFile >= 0 && MappedFileShrank(FText, FFile, FSize);
}

TReleasePassedPages::TReleasePassedPages(const TSourceText& Text)
    : FText(Text), FReleased(Text.data()), FOuter(ReadPassed), FOuterUser(ReadPassedUser),
      FOuterMark(ReadMark) {
  if (!Text.Mapped()) return;
  ReadPassed = Passed;
  ReadPassedUser = this;
  ReadMark = Beyond(Text.data(), ReleaseStep);
}

TReleasePassedPages::~TReleasePassedPages() {
  ReadPassed = FOuter;
  ReadPassedUser = FOuterUser;
  ReadMark = FOuterMark;
}

void TReleasePassedPages::Passed(void* User, const char* Cursor) {
  auto* Pages = static_cast<TReleasePassedPages*>(User);
  ReadMark = Beyond(Cursor, ReleaseStep);
  const TSourceText& Text = Pages->FText;
  const uintptr_t Offset = uintptr_t(Cursor) - uintptr_t(Text.data());
  if (Offset <= ReleaseMargin || Offset >= Text.size()) return;
  const char* Until = Text.data() + (Offset - ReleaseMargin);
  if (Until > Pages->FReleased) {
    Text.Release(Pages->FReleased, Until);
    Pages->FReleased = Until;
  }
}

void TSourceText::clear() {
  StopGuarding(FText);
  if (FText) FreePages(FText, FReserved);
  if (FFile >= 0) CloseFile(FFile);
  FText = nullptr;
  FSize = FMapped = FReserved = 0;
  FFile = -1;
}

bool TSourceText::Map(int Fd, size_t Size, int& Error) {
  clear();
  size_t Mapped, Reserved;
  int Kept;
  char* Text = MapFile(Fd, Size, Mapped, Reserved, Kept, Error);
  if (!Text) return false;
  FText = Text;
  FSize = Size;
  FMapped = Mapped;
  FReserved = Reserved;
  FFile = Kept;
  return true;
}

bool TSourceText::Read(int Fd, uint64_t MaxSize, size_t SizeHint, int& Error, bool Whole) {
  clear();
  // One byte more than allowed tells a text that is too large.
  const uint64_t Limit = MaxSize + 1;
  // Room for the text read and the NUL after it, never more.
  const size_t Largest = RoundUp(size_t(Limit) + 1, PageSize());
  size_t Capacity = std::min(RoundUp(std::max(SizeHint + 1, size_t(1) << 16), PageSize()), Largest);
  char* Text = AllocatePages(Capacity, Largest, Error);
  if (!Text) return false;
  size_t Kept = 0;     // bytes stored: up to and with the first NUL
  uint64_t Total = 0;  // bytes read
  bool SawNul = false;
  char Ignored[1 << 16];
  for (;;) {
    if (Total == Limit) {
      Error = TooLarge;
      FreePages(Text, Capacity);
      return false;
    }
    if (!SawNul && Kept == Capacity) {
      // Grown in place or moved by the system, never copied.
      const size_t Larger = std::min(Capacity * 2, Largest);
      char* Moved = GrowPages(Text, Capacity, Larger, Error);
      if (!Moved) {
        FreePages(Text, Capacity);
        return false;
      }
      Text = Moved;
      Capacity = Larger;
    }
    char* Into = SawNul ? Ignored : Text + Kept;
    const size_t Room = SawNul ? sizeof Ignored : Capacity - Kept;
    long long Got = ReadSome(Fd, Into, size_t(std::min<uint64_t>(Room, Limit - Total)));
    if (Got < 0) {
      if (errno == EINTR) continue;
      Error = errno;
      FreePages(Text, Capacity);
      return false;
    }
    if (Got == 0) break;
    Total += uint64_t(Got);
    if (SawNul) continue;
    if (const void* Nul = Whole ? nullptr : std::memchr(Into, 0, size_t(Got))) {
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
    char* Moved = GrowPages(Text, Capacity, Capacity + PageSize(), Error);
    if (!Moved) {
      clear();
      return false;
    }
    FText = Moved;
    FReserved = Capacity + PageSize();
  }
  FText[Kept] = '\0';  // over what followed a NUL in the same read
  return true;
}

bool TSourceText::Assign(const char* Bytes, size_t Size, int& Error) {
  clear();
  const size_t Reserved = RoundUp(Size + 1, PageSize());
  char* Pages = AllocatePages(Reserved, Reserved, Error);
  if (!Pages) return false;
  FText = Pages;
  std::memcpy(FText, Bytes, Size);  // the page's zeros end it
  FSize = Size;
  FReserved = Reserved;
  return true;
}

bool ReadSource(const std::string& Arg, TSource& Source, std::string& Reason, uint64_t MaxSize) {
  int Error = 0;
  bool Ok = false;
  Source.Path = Arg == "-" ? "<stdin>" : Arg;
  const int Fd = Arg == "-" ? StandardInput : OpenForReading(Arg);
  TFileStatus Info;
  if (Fd < 0 || !StatusOf(Fd, Info)) {
    Error = errno;
  } else if (Info.Directory) {
    Error = EISDIR;
  } else if (Info.Regular && Info.Size > MaxSize) {
    Error = TSourceText::TooLarge;  // refused unread
  } else {
    const bool Regular = Info.Regular && Info.Size > 0;
    // A regular file that cannot be mapped is read, and kept whole.
    Ok = (Regular && Source.Text.Map(Fd, size_t(Info.Size), Error)) ||
         Source.Text.Read(Fd, MaxSize, Regular ? size_t(Info.Size) : 0, Error, Info.Regular);
  }
  if (Fd > StandardInput) CloseFile(Fd);
  if (!Ok) {
    if (Error == TSourceText::TooLarge)
      Reason = "larger than " + std::to_string(MaxSize) + " bytes";
    else if (Error == ENOMEM)
      Reason = "not enough memory to read it";
    else
      Reason = ErrorText(Error);
    Source.Text.clear();
  }
  return Ok;
}

}  // namespace torvane::cli
