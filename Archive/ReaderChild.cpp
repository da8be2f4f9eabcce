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
#include <algorithm>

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

std::string SystemReason(const char* What, int Error) {
  return std::string(What) + ": " + std::strerror(Error);
}

// Reads exactly the bytes asked for from the reader's end of the pipe, or
// fails at its end, on an error or at the deadline (then TimedOut is set).
class TPipeReader {
 public:
  TPipeReader(int Fd, std::chrono::steady_clock::time_point Deadline) : FFd(Fd), FDeadline(Deadline) {}

  bool Read(char* Into, size_t Size) {
    while (Size > 0) {
      ssize_t Got = ReadSome(Into, Size);
      if (Got <= 0) return false;
      Into += Got;
      Size -= size_t(Got);
    }
    return true;
  }
  // Whether the reader has closed its end with nothing more written.
  bool AtEnd() {
    char Byte;
    return ReadSome(&Byte, 1) == 0;
  }

  bool TimedOut = false;
  int Error = 0;

 private:
  ssize_t ReadSome(char* Into, size_t Size) {
    for (;;) {
      auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
          FDeadline - std::chrono::steady_clock::now());
      if (Left.count() <= 0) {
        TimedOut = true;
        return -1;
      }
      pollfd Poll = {FFd, POLLIN, 0};
      int Ready = poll(&Poll, 1, int(Left.count()));
      if (Ready == 0 || (Ready < 0 && errno == EINTR)) continue;
      ssize_t Got = Ready < 0 ? -1 : read(FFd, Into, Size);
      if (Got < 0 && errno == EINTR) continue;
      if (Got < 0) Error = errno;
      return Got;
    }
  }

  int FFd;
  std::chrono::steady_clock::time_point FDeadline;
};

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

bool RunMapReader(const std::string& ReaderPath, int Seconds, const char* Bytes, size_t Size,
                  const TReaderQuestion& Question, uint64_t MaxSize,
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
  int Ends[2];
  if (pipe2(Ends, O_CLOEXEC) != 0) {
    Reason = SystemReason("cannot start the archive reader", errno);
    return false;
  }
  TFd ReadEnd{Ends[0]}, WriteEnd{Ends[1]};

  std::string MaxArgument = "--max-size=" + std::to_string(MaxSize);
  std::vector<char*> Arguments = {const_cast<char*>(ReaderPath.c_str()), MaxArgument.data()};
  std::string TriggersArgument = ReaderTriggersOption;
  if (Question.Triggers) Arguments.push_back(TriggersArgument.data());
  for (const std::string& Name : Question.Names) Arguments.push_back(const_cast<char*>(Name.c_str()));
  Arguments.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Archive.Fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, WriteEnd.Fd, STDOUT_FILENO);
  // What the C library says as it aborts the reader ("free(): invalid
  // size") is no line of the caller's: the refusal's reason tells the end.
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

  // Each text is read straight into its place, never longer than a file
  // may be (or than a reason needs).
  TPipeReader Pipe(ReadEnd.Fd, std::chrono::steady_clock::now() + std::chrono::seconds(Seconds));
  const bool Decoded =
      DecodeAnswer([&](char* Into, size_t Size) { return Pipe.Read(Into, Size); }, Question,
                   std::max<uint64_t>(MaxSize, 1 << 16), Answer) &&
      Pipe.AtEnd();
  // A reader that has not ended by itself when its answer went wrong is ended.
  const bool Killed = !Decoded && kill(Child, SIGKILL) == 0;
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (Killed && WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) Status = 0;
  if (Pipe.TimedOut) {
    Reason = "damaged map archive (reading it took longer than " + std::to_string(Seconds) + " s)";
    return false;
  }
  if (Pipe.Error) {
    Reason = SystemReason("cannot read the archive reader's answer", Pipe.Error);
    return false;
  }
  // A reader that ended badly is not believed, whatever it wrote.
  Reason = EndReason(Status);
  if (!Reason.empty()) return false;
  if (!Decoded) {
    Reason = "damaged map archive (its reader's answer is malformed)";
    return false;
  }
  return true;
}

}  // namespace torvane
