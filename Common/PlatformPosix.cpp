#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "LargePages.h"
#include "Platform.h"

namespace torvane {

TArguments::TArguments(int Argc, char** Argv) : FArguments(Argv, Argv + Argc) {
  for (std::string& Argument : FArguments) FPointers.push_back(Argument.data());
  FPointers.push_back(nullptr);
}

void UseBinaryStandardStreams() {}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

namespace {

struct TThreadStart {
  void (*Run)(void*);
  void* Argument;
};

void* StartThread(void* Start) {
  TThreadStart S = *static_cast<TThreadStart*>(Start);
  delete static_cast<TThreadStart*>(Start);
  S.Run(S.Argument);
  return nullptr;
}

}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

bool TStackThread::Start(size_t StackSize, void (*Run)(void*), void* Argument, int& Error) {
  Join();
  pthread_attr_t Attributes;
  Error = pthread_attr_init(&Attributes);
  if (Error) return false;
  auto* Start = new TThreadStart{Run, Argument};
  pthread_t Thread;
  Error = pthread_attr_setstacksize(&Attributes, StackSize);
  if (!Error) Error = pthread_create(&Thread, &Attributes, StartThread, Start);
  pthread_attr_destroy(&Attributes);
  if (Error) {
    delete Start;
    return false;
  }
  FThread = uintptr_t(Thread);
  FRunning = true;
  return true;
}

void TStackThread::Join() {
  if (!FRunning) return;
  pthread_join(pthread_t(FThread), nullptr);
  FRunning = false;
}

std::filesystem::path PathFromUtf8(const std::string& Name) { return Name; }

std::string Utf8FromPath(const std::filesystem::path& Path) { return Path.string(); }

std::string CurrentDirectory() {
  std::error_code Error;
  return std::filesystem::current_path(Error).string();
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

namespace {

size_t PageSize() { return size_t(sysconf(_SC_PAGESIZE)); }

}  // namespace

char* MapFile(int Fd, size_t Size, size_t& Reserved, int& Error) {
  const size_t Page = PageSize();
  Reserved = (Size + 1 + Page - 1) / Page * Page;
  // Zeroed pages first, then the file over their start: the byte after the
  // file is a zero of either the mapping's last page or the page after it.
  void* Base = mmap(nullptr, Reserved, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Base == MAP_FAILED) {
    Error = errno;
    return nullptr;
  }
  if (mmap(Base, Size, PROT_READ, MAP_PRIVATE | MAP_FIXED, Fd, 0) == MAP_FAILED) {
    Error = errno;
    munmap(Base, Reserved);
    return nullptr;
  }
  madvise(Base, Size, MADV_SEQUENTIAL);
  return static_cast<char*>(Base);
}

void Unmap(char* Mapped, size_t Reserved) { munmap(Mapped, Reserved); }

void ReleaseMapped(char* Mapping, const char* From, const char* Until) {
  const size_t Page = PageSize();
  char* Start = Mapping + (size_t(From - Mapping) + Page - 1) / Page * Page;
  char* End = Mapping + size_t(Until - Mapping) / Page * Page;
  if (Start < End) madvise(Start, size_t(End - Start), MADV_DONTNEED);
}

namespace {

char ShrunkMessage[1024];

void ShrunkFile(int) {
  ssize_t Ignored = write(STDERR_FILENO, ShrunkMessage, std::strlen(ShrunkMessage));
  (void)Ignored;
  _exit(2);
}

}  // namespace

void OnShrunkFile(const char* Message) {
  std::snprintf(ShrunkMessage, sizeof ShrunkMessage, "%s", Message);
  static bool Installed = false;
  if (Installed) return;
  struct sigaction Action = {};
  Action.sa_handler = ShrunkFile;
  sigemptyset(&Action.sa_mask);
  Installed = sigaction(SIGBUS, &Action, nullptr) == 0;
}

std::string ErrorText(int Error) { return std::strerror(Error); }

std::pmr::memory_resource* CheckMemory() {
  static TLargePageMemory LargePages;
  return &LargePages;
}

}  // namespace torvane
