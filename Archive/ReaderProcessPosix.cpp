#include "ReaderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "Platform.h"

extern char** environ;

namespace torvane {

namespace {

// A descriptor closed when it goes out of scope.
struct TFd {
  int Fd = -1;
  ~TFd() { Close(); }
  void Close() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }
};

std::string SystemReason(const std::string& What, int Error) { return What + ": " + std::strerror(Error); }

// Why the reader did not end well, or "" when it did.
std::string EndReason(int Status) {
  if (WIFSIGNALED(Status))
    return "damaged map archive (its reader was ended by signal " +
           std::to_string(WTERMSIG(Status)) + ", " + strsignal(WTERMSIG(Status)) + ")";
  // The loader's status when the reader cannot run, e.g. without StormLib's
  // shared library; the reader itself ends with 0 or 1.
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 127)
    return "the map reader could not run (status 127; is StormLib's library installed?)";
  if (WIFEXITED(Status) && WEXITSTATUS(Status) != 0)
    return "damaged map archive (its reader ended with status " +
           std::to_string(WEXITSTATUS(Status)) + ")";
  return "";
}

}  // namespace

struct TReaderProcess::TState {
  TFd Answer;  // the reader's end of the pipe of its standard output
  pid_t Child = -1;
  std::chrono::steady_clock::time_point Deadline;
};

TReaderProcess::TReaderProcess() : FState(std::make_unique<TState>()) {}

TReaderProcess::~TReaderProcess() {
  if (FState->Child > 0) Wait(true);
}

bool TReaderProcess::Start(const std::vector<std::string>& Command, const char* Bytes, size_t Size,
                           std::chrono::steady_clock::time_point Deadline, std::string& Reason) {
  FState->Deadline = Deadline;
  // The reader gets the bytes that were read, as a file of their own: what
  // it opens is what was found to be an archive, whatever happens on disk.
  TFd Archive;
  Archive.Fd = memfd_create("torvane-map", MFD_CLOEXEC);
  const std::string_view Whole(Bytes, Size);
  if (Archive.Fd < 0 || !WriteAll(Archive.Fd, {&Whole, 1})) {
    Reason = SystemReason("cannot hand the archive to its reader", errno);
    return false;
  }
  int Ends[2];
  if (pipe2(Ends, O_CLOEXEC) != 0) {
    Reason = SystemReason("cannot start the archive reader", errno);
    return false;
  }
  FState->Answer.Fd = Ends[0];
  TFd WriteEnd{Ends[1]};

  std::vector<char*> Arguments;
  for (const std::string& Argument : Command) Arguments.push_back(const_cast<char*>(Argument.c_str()));
  Arguments.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Archive.Fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, WriteEnd.Fd, STDOUT_FILENO);
  // What the C library says as it aborts the reader ("free(): invalid
  // size") is no line of the caller's: the refusal's reason tells the end.
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);
  const int Failed = posix_spawn(&FState->Child, Command[0].c_str(), &Actions, nullptr, Arguments.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed != 0) {
    FState->Child = -1;
    Reason = SystemReason("cannot start " + Command[0], Failed);
    return false;
  }
  return true;
}

long long TReaderProcess::ReadSome(char* Into, size_t Size) {
  TState& S = *FState;
  for (;;) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        S.Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) {
      TimedOut = true;
      return -1;
    }
    pollfd Poll = {S.Answer.Fd, POLLIN, 0};
    int Ready = poll(&Poll, 1, int(Left.count()));
    if (Ready == 0 || (Ready < 0 && errno == EINTR)) continue;
    ssize_t Got = Ready < 0 ? -1 : read(S.Answer.Fd, Into, Size);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) Error = errno;
    return Got;
  }
}

std::string TReaderProcess::Wait(bool Stop) {
  const bool Killed = Stop && kill(FState->Child, SIGKILL) == 0;
  int Status = 0;
  while (waitpid(FState->Child, &Status, 0) < 0 && errno == EINTR) {
  }
  FState->Child = -1;
  if (Killed && WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) Status = 0;
  return EndReason(Status);
}

}  // namespace torvane
