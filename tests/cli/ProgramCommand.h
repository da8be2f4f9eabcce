// The command line that starts a program under test.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace torvane::test {

// The built program, or the one the environment variable Variable names, run
// through the words of TORVANE_TEST_LAUNCHER when that is set: the Windows
// build is tested as TORVANE_TEST_CHECK=.../torvane-check.exe with the
// launcher "wine". Start it with posix_spawnp, which finds a launcher on PATH.
inline std::vector<std::string> ProgramCommand(const char* Built, const char* Variable) {
  std::vector<std::string> Command;
  if (const char* Launcher = std::getenv("TORVANE_TEST_LAUNCHER")) {
    std::istringstream Words(Launcher);
    for (std::string Word; Words >> Word;) Command.push_back(Word);
  }
  const char* Chosen = std::getenv(Variable);
  Command.push_back(Chosen && *Chosen ? Chosen : Built);
  return Command;
}

// Whether the programs under test run through a launcher (under Wine).
inline bool Launched() {
  const char* Launcher = std::getenv("TORVANE_TEST_LAUNCHER");
  return Launcher && *Launcher;
}

}  // namespace torvane::test
