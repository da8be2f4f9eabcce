// Runs the built torvane-check as a separate process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramCommand.h"
#include "SanitizerOptions.h"

#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace torvane::test {

struct TRun {
  int Status;        // the exit status, or 128 + the signal that ended it
  std::string Out;   // standard output
  std::string Err;   // standard error
  long PeakKb;       // the largest resident set of the process, in KiB
  bool Acted;        // TRunLimits::WhenMapped ran
};

// Status of a run that was killed because it took too long.
inline constexpr int TimedOut = 128 + SIGKILL;

struct TRunLimits {
  std::filesystem::path StdinFrom;  // a file or directory for standard input
  // Else, if set, standard input is a pipe fed with its pieces until it gives
  // an empty one: the data need not be held in this process, whose largest
  // resident set is counted in the started process's until that one runs.
  std::function<std::string()> PipedStdin;
  long StackKb = 0;                 // the main thread's stack limit, if not 0
  long AddressSpaceKb = 0;          // the process's address space limit, if not 0
  int TimeoutSeconds = 300;
  bool KeepOut = true;              // false: leave standard output in Scratch/"stdout"
  bool ClosedStdout = false;        // standard output is a pipe that nobody reads
  // Once the process has mapped the file MappedFile, it is stopped, WhenMapped
  // runs, and it goes on.
  std::filesystem::path MappedFile;
  std::function<void()> WhenMapped;
};

// Whether process Pid has File mapped into its memory.
inline bool HasMapped(pid_t Pid, const std::filesystem::path& File) {
  std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
  for (std::string Line; std::getline(Maps, Line);)
    if (Line.size() >= File.native().size() &&
        Line.compare(Line.size() - File.native().size(), std::string::npos, File.native()) == 0)
      return true;
  return false;
}

inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

inline void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// Piece Times over, then Tail, written without holding the whole in memory.
inline void WriteRepeated(const std::filesystem::path& Path, const std::string& Piece, size_t Times,
                          const std::string& Tail) {
  std::ofstream Out(Path, std::ios::binary);
  for (size_t I = 0; I < Times; ++I) Out << Piece;
  Out << Tail;
}

// Runs torvane-check with Args in the directory WorkDir, feeding Input on
// standard input unless Limits name a file for it. Scratch is a directory
// for the captured streams.
inline TRun RunCheck(const std::vector<std::string>& Args, const std::string& Input,
                     const std::filesystem::path& WorkDir, const std::filesystem::path& Scratch,
                     const TRunLimits& Limits) {
  auto InPath = Scratch / "stdin", OutPath = Scratch / "stdout", ErrPath = Scratch / "stderr";
  if (Limits.StdinFrom.empty())
    WriteFile(InPath, Input);
  else
    InPath = Limits.StdinFrom;

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  int StdinPipe[2] = {-1, -1}, StdoutPipe[2] = {-1, -1};
  if (Limits.PipedStdin) {
    signal(SIGPIPE, SIG_IGN);  // the process may stop reading early
    if (pipe2(StdinPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&Actions, StdinPipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&Actions, 0, InPath.c_str(), O_RDONLY, 0);
  }
  if (Limits.ClosedStdout) {
    if (pipe2(StdoutPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    close(StdoutPipe[0]);
    posix_spawn_file_actions_adddup2(&Actions, StdoutPipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());
  // As a shell starts it: with the default action for SIGPIPE, whatever this
  // process does with it.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t Default;
  sigemptyset(&Default);
  sigaddset(&Default, SIGPIPE);
  posix_spawnattr_setsigdefault(&Attributes, &Default);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);

  // Limits are set by the shell, which then becomes torvane-check.
  std::string Ulimits;
  if (Limits.StackKb) Ulimits += "ulimit -s " + std::to_string(Limits.StackKb) + " && ";
  if (Limits.AddressSpaceKb) Ulimits += "ulimit -v " + std::to_string(Limits.AddressSpaceKb) + " && ";
  std::vector<std::string> Command;
  if (!Ulimits.empty()) Command = {"/bin/sh", "-c", Ulimits + "exec \"$@\"", "sh"};
  for (std::string& Part : ProgramCommand(TORVANE_CHECK, "TORVANE_TEST_CHECK"))
    Command.push_back(std::move(Part));
  Command.insert(Command.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (const std::string& Arg : Command) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);

  UseSanitizerOptionsInChildren();
  pid_t Pid;
  int Failed = posix_spawnp(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  if (StdoutPipe[1] >= 0) close(StdoutPipe[1]);
  std::thread Feeder;
  if (StdinPipe[0] >= 0) {
    close(StdinPipe[0]);
    Feeder = std::thread([&] {
      for (std::string Piece = Limits.PipedStdin(); !Piece.empty(); Piece = Limits.PipedStdin()) {
        size_t At = 0;
        for (ssize_t Put; At < Piece.size(); At += size_t(Put))
          if ((Put = write(StdinPipe[1], Piece.data() + At, Piece.size() - At)) <= 0) break;
        if (At < Piece.size()) break;
      }
      close(StdinPipe[1]);
    });
  }
  if (Failed) throw std::runtime_error("cannot start " + Command[0]);
  int WaitStatus = 0;
  struct rusage Usage = {};
  bool Acted = false;
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Limits.TimeoutSeconds);
  for (;;) {
    pid_t Done = wait4(Pid, &WaitStatus, WNOHANG, &Usage);
    if (Done == Pid) break;
    if (Done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
    if (std::chrono::steady_clock::now() > Deadline) kill(Pid, SIGKILL);
    if (Limits.WhenMapped && !Acted && HasMapped(Pid, Limits.MappedFile)) {
      kill(Pid, SIGSTOP);
      Limits.WhenMapped();
      kill(Pid, SIGCONT);
      Acted = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(Limits.WhenMapped && !Acted ? 200 : 5000));
  }
  if (Feeder.joinable()) Feeder.join();
  int Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  if (Status == TORVANE_SANITIZER_EXIT_CODE)
    ADD_FAILURE() << "a sanitizer reported a fault in torvane-check:\n" << ReadFile(ErrPath);
  return {Status, Limits.KeepOut && !Limits.ClosedStdout ? ReadFile(OutPath) : std::string(),
          ReadFile(ErrPath), Usage.ru_maxrss, Acted};
}

inline TRun RunCheck(const std::vector<std::string>& Args, const std::string& Input,
                     const std::filesystem::path& WorkDir, const std::filesystem::path& Scratch,
                     const std::filesystem::path& StdinFrom = {}) {
  TRunLimits Limits;
  Limits.StdinFrom = StdinFrom;
  return RunCheck(Args, Input, WorkDir, Scratch, Limits);
}

// A fresh directory under the system's temporary directory, removed with the object.
class TScratchDir {
 public:
  TScratchDir() {
    std::string Template = (std::filesystem::temp_directory_path() / "torvane-cli-XXXXXX").string();
    if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
    Path = Template;
  }
  ~TScratchDir() { std::filesystem::remove_all(Path); }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  std::filesystem::path Path;
};

}  // namespace torvane::test
