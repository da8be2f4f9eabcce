#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::string ErrorText(int Error) { return std::strerror(Error); }

std::pmr::memory_resource* CheckMemory() {
  static TLargePageMemory LargePages;
  return &LargePages;
}

}  // namespace torvane
