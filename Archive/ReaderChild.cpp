#include "ReaderChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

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

bool WriteAll(int Fd, const char* At, size_t Left) {
  while (Left > 0) {
    ssize_t Written = write(Fd, At, Left);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    At += Written;
    Left -= size_t(Written);
  }
  return true;
}

std::string SystemReason(const char* What, int Error) {
  return std::string(What) + ": " + std::strerror(Error);
}

// Reads the reader's answer until it closes its end, at most Limit bytes,
// until Deadline. Fails with Reason set on an error, a longer answer or
// the deadline.
bool ReadAnswer(int Fd, size_t Limit, std::chrono::steady_clock::time_point Deadline,
                std::string& Bytes, std::string& Reason) {
  char Buffer[65536];
  for (;;) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) {
      Reason = "damaged map archive (reading it took longer than " +
               std::to_string(ReaderSeconds) + " s)";
      return false;
    }
    pollfd Poll = {Fd, POLLIN, 0};
    int Ready = poll(&Poll, 1, int(Left.count()));
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready < 0) {
      Reason = SystemReason("cannot read the archive reader's answer", errno);
      return false;
    }
    if (Ready == 0) continue;
    ssize_t Got = read(Fd, Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) {
      Reason = SystemReason("cannot read the archive reader's answer", errno);
      return false;
    }
    if (Got == 0) return true;
    if (size_t(Got) > Limit - Bytes.size()) {
      Reason = "damaged map archive (its reader answered more than was asked)";
      return false;
    }
    Bytes.append(Buffer, size_t(Got));
  }
}

// Why the reader did not end well, or "" when it did.
std::string EndReason(int Status) {
  if (WIFSIGNALED(Status))
    return "damaged map archive (its reader was ended by signal " +
           std::to_string(WTERMSIG(Status)) + ", " + strsignal(WTERMSIG(Status)) + ")";
  if (WIFEXITED(Status) && WEXITSTATUS(Status) != 0)
    return "damaged map archive (its reader ended with status " +
           std::to_string(WEXITSTATUS(Status)) + ")";
  return "";
}

}  // namespace

bool RunMapReader(const std::string& ReaderPath, const char* Bytes, size_t Size,
                  const std::vector<std::string>& Names, uint64_t MaxSize,
                  TReaderAnswer& Answer, std::string& Reason) {
  // The reader gets the bytes that were read, as a file of their own: what
  // it opens is what was found to be an archive, whatever happens on disk.
  TFd Archive;
  Archive.Fd = memfd_create("torvane-map", MFD_CLOEXEC);
  if (Archive.Fd < 0) {
    Reason = SystemReason("cannot hand the archive to its reader", errno);
    return false;
  }
  if (!WriteAll(Archive.Fd, Bytes, Size)) {
    Reason = SystemReason("cannot hand the archive to its reader", errno);
    return false;
  }
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) {
    Reason = SystemReason("cannot start the archive reader", errno);
    return false;
  }
  TFd ReadEnd{Pipe[0]}, WriteEnd{Pipe[1]};

  std::string MaxArgument = "--max-size=" + std::to_string(MaxSize);
  std::vector<char*> Arguments = {const_cast<char*>(ReaderPath.c_str()), MaxArgument.data()};
  for (const std::string& Name : Names) Arguments.push_back(const_cast<char*>(Name.c_str()));
  Arguments.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Archive.Fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, WriteEnd.Fd, STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);
  pid_t Child;
  int Error = posix_spawn(&Child, ReaderPath.c_str(), &Actions, nullptr, Arguments.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error != 0) {
    Reason = SystemReason(("cannot start " + ReaderPath).c_str(), Error);
    return false;
  }
  WriteEnd.Close();
  Archive.Close();

  size_t Limit = 5 + Names.size() * size_t(MaxSize < 0x7FFFFFFF ? MaxSize + 9 : 0x7FFFFFFFu + 9);
  std::string Answered;
  bool Read = ReadAnswer(ReadEnd.Fd, Limit,
                         std::chrono::steady_clock::now() + std::chrono::seconds(ReaderSeconds),
                         Answered, Reason);
  if (!Read) kill(Child, SIGKILL);
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (!Read) return false;
  Reason = EndReason(Status);
  if (!Reason.empty()) return false;
  if (!DecodeAnswer(Answered, Names.size(), Answer)) {
    Reason = "damaged map archive (its reader's answer is malformed)";
    return false;
  }
  return true;
}

}  // namespace torvane
