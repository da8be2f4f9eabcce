// Runs the built torvane-check as a separate process.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
// standard input, or the file or directory StdinFrom when it is given.
// Scratch is a directory for the captured streams.
inline TRun RunCheck(const std::vector<std::string>& Args, const std::string& Input,
                     const std::filesystem::path& WorkDir, const std::filesystem::path& Scratch,
                     const std::filesystem::path& StdinFrom = {}) {
  auto InPath = Scratch / "stdin", OutPath = Scratch / "stdout", ErrPath = Scratch / "stderr";
  if (StdinFrom.empty())
    WriteFile(InPath, Input);
  else
    InPath = StdinFrom;

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, InPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());

  std::vector<char*> Argv{const_cast<char*>(TORVANE_CHECK)};
  for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);

  pid_t Pid;
  int Failed = posix_spawn(&Pid, TORVANE_CHECK, &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed) throw std::runtime_error("cannot start " TORVANE_CHECK);
  int WaitStatus = 0;
  while (waitpid(Pid, &WaitStatus, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  int Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  return {Status, ReadFile(OutPath), ReadFile(ErrPath)};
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
