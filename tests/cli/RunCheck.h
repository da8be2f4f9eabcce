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
};

// Status of a run that was killed because it took too long.
inline constexpr int TimedOut = 128 + SIGKILL;

struct TRunLimits {
  std::filesystem::path StdinFrom;  // a file or directory for standard input
  long StackKb = 0;                 // the main thread's stack limit, if not 0
  int TimeoutSeconds = 300;
  bool KeepOut = true;              // false: leave standard output in Scratch/"stdout"
};

inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

inline void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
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
  posix_spawn_file_actions_addopen(&Actions, 0, InPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());

  // A stack limit is set by the shell, which then becomes torvane-check.
  std::vector<std::string> Command;
  if (Limits.StackKb)
    Command = {"/bin/sh", "-c", "ulimit -s " + std::to_string(Limits.StackKb) + " && exec \"$@\"",
               "sh"};
  for (std::string& Part : ProgramCommand(TORVANE_CHECK, "TORVANE_TEST_CHECK"))
    Command.push_back(std::move(Part));
  Command.insert(Command.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (const std::string& Arg : Command) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);

  UseSanitizerOptionsInChildren();
  pid_t Pid;
  int Failed = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed) throw std::runtime_error("cannot start " + Command[0]);
  int WaitStatus = 0;
  struct rusage Usage = {};
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Limits.TimeoutSeconds);
  for (;;) {
    pid_t Done = wait4(Pid, &WaitStatus, WNOHANG, &Usage);
    if (Done == Pid) break;
    if (Done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
    if (std::chrono::steady_clock::now() > Deadline) kill(Pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  if (Status == TORVANE_SANITIZER_EXIT_CODE)
    ADD_FAILURE() << "a sanitizer reported a fault in torvane-check:\n" << ReadFile(ErrPath);
  return {Status, Limits.KeepOut ? ReadFile(OutPath) : std::string(), ReadFile(ErrPath),
          Usage.ru_maxrss};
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
