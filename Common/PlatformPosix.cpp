#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LargePages.h"
#include "Platform.h"

namespace torvane {

TArguments::TArguments(int Argc, char** Argv, bool) : FArguments(Argv, Argv + Argc) {
  for (std::string& Argument : FArguments) FPointers.push_back(Argument.data());
  FPointers.push_back(nullptr);
}

void UseBinaryStandardStreams() {}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void KeepLargeBlocksInHeap() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

void* TStackThread::Enter(void* Thread) {
  auto* Self = static_cast<TStackThread*>(Thread);
  Self->FRun(Self->FArgument);
  return nullptr;
}

bool TStackThread::Start(size_t StackSize, void (*Run)(void*), void* Argument, int& Error) {
  Join();
  FRun = Run;
  FArgument = Argument;
  pthread_attr_t Attributes;
  Error = pthread_attr_init(&Attributes);
  if (Error) return false;
  pthread_t Thread;
  if (StackSize) Error = pthread_attr_setstacksize(&Attributes, StackSize);
  if (!Error) Error = pthread_create(&Thread, &Attributes, Enter, this);
  pthread_attr_destroy(&Attributes);
  if (Error) return false;
  FThread = uintptr_t(Thread);
  FRunning = true;
  return true;
}

void TStackThread::Join() {
  if (!FRunning) return;
  pthread_join(pthread_t(FThread), nullptr);
  FRunning = false;
}

unsigned ProcessorCount() {
  cpu_set_t Set;
  if (sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0) return unsigned(CPU_COUNT(&Set));
  const long Online = sysconf(_SC_NPROCESSORS_ONLN);
  return Online > 0 ? unsigned(Online) : 1;
}

std::filesystem::path PathFromUtf8(const std::string& Name) { return Name; }

std::string Utf8FromPath(const std::filesystem::path& Path) { return Path.string(); }

std::string CurrentDirectory() {
  std::error_code Error;
  return std::filesystem::current_path(Error).string();
}

std::string ProgramPath() {
  std::string Self(PATH_MAX, '\0');
  ssize_t Length = readlink("/proc/self/exe", Self.data(), Self.size());
  if (Length <= 0 || size_t(Length) >= Self.size()) return {};
  Self.resize(size_t(Length));
  return Self;
}

int OpenForReading(const std::string& Name) { return open(Name.c_str(), O_RDONLY | O_CLOEXEC); }

namespace {

void Fill(const struct stat& Info, TFileStatus& Status) {
  Status.Regular = S_ISREG(Info.st_mode);
  Status.Directory = S_ISDIR(Info.st_mode);
  Status.Size = Status.Regular ? uint64_t(Info.st_size) : 0;
  Status.Modified = int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
}

}  // namespace

bool StatusOf(int Fd, TFileStatus& Status) {
  struct stat Info;
  if (fstat(Fd, &Info) != 0) return false;
  Fill(Info, Status);
  return true;
}

bool StatusOf(const std::string& Name, TFileStatus& Status) {
  struct stat Info;
  if (stat(Name.c_str(), &Info) != 0) return false;
  Fill(Info, Status);
  return true;
}

long long ReadSome(int Fd, void* Into, size_t Size) { return read(Fd, Into, Size); }

void CloseFile(int Fd) { close(Fd); }

bool WriteAll(int Fd, std::span<const std::string_view> Pieces) {
  std::vector<iovec> Left;
  for (std::string_view Piece : Pieces)
    if (!Piece.empty()) Left.push_back({const_cast<char*>(Piece.data()), Piece.size()});
  size_t Next = 0;
  while (Next < Left.size()) {
    ssize_t Written = writev(Fd, &Left[Next], int(std::min<size_t>(Left.size() - Next, IOV_MAX)));
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    // Skip what went out; a piece written in part goes on from where it stopped.
    for (size_t Done = size_t(Written); Done > 0;) {
      size_t Step = std::min(Done, Left[Next].iov_len);
      Left[Next].iov_base = static_cast<char*>(Left[Next].iov_base) + Step;
      Left[Next].iov_len -= Step;
      Done -= Step;
      if (Left[Next].iov_len == 0) ++Next;
    }
  }
  return true;
}

size_t PageSize() {
  static const size_t Page = size_t(sysconf(_SC_PAGESIZE));
  return Page;
}

namespace {

size_t RoundUp(size_t Bytes, size_t Step) { return (Bytes + Step - 1) / Step * Step; }

}  // namespace

char* AllocatePages(size_t Size, size_t, int& Error) {
  void* Pages = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Pages == MAP_FAILED) {
    Error = errno;
    return nullptr;
  }
  return static_cast<char*>(Pages);
}

char* GrowPages(char* Pages, size_t Size, size_t Larger, int& Error) {
  void* Moved = mremap(Pages, Size, Larger, MREMAP_MAYMOVE);
  if (Moved == MAP_FAILED) {
    Error = errno;
    return nullptr;
  }
  return static_cast<char*>(Moved);
}

void FreePages(char* Pages, size_t Size) { munmap(Pages, Size); }

// ---- Files that shrink -------------------------------------------------------

namespace {

// A mapped file that shrinks takes its pages with it, and the next read of
// one raises SIGBUS. The handler puts a page of zeros in place of the lost
// one and lets the read go on: the scanner sees the end of the text there,
// and MappedFileShrank tells the caller. Only the file-backed parts of the
// texts mapped (as many as GuardSlots at once, on any threads) are mended;
// any other bus error ends the process as usual.
struct TGuarded {
  std::atomic<char*> From{nullptr};  // nullptr: a free slot
  std::atomic<char*> Until{nullptr};
  std::atomic<bool> Faulted{false};
};
constexpr size_t GuardSlots = 256;
TGuarded Guarded[GuardSlots];
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read in a signal handler");

void OnBusError(int, siginfo_t* Info, void*) {
  auto* At = static_cast<char*>(Info->si_addr);
  for (TGuarded& Slot : Guarded) {
    char* From = Slot.From.load();
    if (!From || At < From || At >= Slot.Until.load()) continue;
    auto* Page = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(At) & ~(PageSize() - 1));
    // mmap is a plain system call, safe in a handler.
    if (mmap(Page, PageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      Slot.Faulted = true;
      return;
    }
    break;
  }
  signal(SIGBUS, SIG_DFL);  // the read faults again, and ends the process
}

void GuardAgainstShrinking(char* From, char* Until) {
  static const bool Installed = [] {
    PageSize();
    struct sigaction Action = {};
    Action.sa_sigaction = OnBusError;
    Action.sa_flags = SA_SIGINFO;
    sigemptyset(&Action.sa_mask);
    return sigaction(SIGBUS, &Action, nullptr) == 0;
  }();
  if (!Installed) return;
  for (TGuarded& Slot : Guarded) {
    char* Free = nullptr;
    if (Slot.From.load() || !Slot.Until.compare_exchange_strong(Free, Until)) continue;
    Slot.Faulted = false;
    Slot.From = From;
    return;
  }
}

TGuarded* GuardOf(const char* Text) {
  for (TGuarded& Slot : Guarded)
    if (Text && Slot.From.load() == Text) return &Slot;
  return nullptr;
}

}  // namespace

char* MapFile(int Fd, size_t Size, size_t& Mapped, size_t& Reserved, int& Kept, int& Error) {
  const size_t Page = PageSize();
  const size_t Whole = Size / Page * Page;
  Reserved = RoundUp(Size + 1, Page);
  // Fresh zeroed pages, the file's whole pages mapped over their start, and
  // its last partial page copied: the byte after the file is a zero of ours.
  void* Base = mmap(nullptr, Reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Base == MAP_FAILED) {
    Error = errno;
    return nullptr;
  }
  auto* Text = static_cast<char*>(Base);
  for (size_t Got = Whole; Got < Size;) {
    ssize_t Part = pread(Fd, Text + Got, Size - Got, off_t(Got));
    if (Part < 0 && errno == EINTR) continue;
    if (Part <= 0) {
      Error = Part < 0 ? errno : EIO;  // shrank meanwhile: read it as it is now
      munmap(Base, Reserved);
      return nullptr;
    }
    Got += size_t(Part);
  }
  if (Whole && mmap(Text, Whole, PROT_READ, MAP_PRIVATE | MAP_FIXED, Fd, 0) == MAP_FAILED) {
    Error = errno;
    munmap(Base, Reserved);
    return nullptr;
  }
  Kept = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  if (Kept < 0) {
    Error = errno;
    munmap(Base, Reserved);
    return nullptr;
  }
  if (Whole) {
    madvise(Text, Whole, MADV_SEQUENTIAL);
    GuardAgainstShrinking(Text, Text + Whole);
  }
  Mapped = Whole;
  return Text;
}

void ReleasePages(char* Pages, size_t Size) { madvise(Pages, Size, MADV_DONTNEED); }

bool MappedFileShrank(const char* Text, int Kept, uint64_t Size) {
  if (const TGuarded* Slot = GuardOf(Text); Slot && Slot->Faulted) return true;
  struct stat Info;
  return fstat(Kept, &Info) == 0 && uint64_t(Info.st_size) < Size;
}

void StopGuarding(const char* Text) {
  if (TGuarded* Slot = GuardOf(Text)) {
    Slot->From = nullptr;
    Slot->Until = nullptr;  // frees the slot
  }
}

std::FILE* TemporaryFile() { return std::tmpfile(); }

int FailedWriteError() { return errno ? errno : EIO; }

std::string ErrorText(int Error) { return std::strerror(Error); }

std::pmr::memory_resource* CheckMemory() {
  thread_local TLargePageMemory LargePages;
  return &LargePages;
}

}  // namespace torvane
