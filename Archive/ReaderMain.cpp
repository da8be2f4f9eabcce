// torvane-map-reader [--max-size=BYTES] NAME...
//
// Reads the archive on its standard input (which must be a file, not a
// pipe) and writes on its standard output whether it opened and each named
// file it holds (ReaderAnswer.h). The checker and the workbench start it for
// every archive, so that a damaged or hostile archive that upsets the
// archive library ends this process, not theirs.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StormReader.h"

namespace {

bool WriteAll(const std::string& Bytes) {
  const char* At = Bytes.data();
  size_t Left = Bytes.size();
  while (Left > 0) {
    ssize_t Written = write(STDOUT_FILENO, At, Left);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    At += Written;
    Left -= size_t(Written);
  }
  return true;
}

// No core file from a crash on a hostile archive.
void LimitResources() {
  rlimit NoCore = {0, 0};
  setrlimit(RLIMIT_CORE, &NoCore);
}

}  // namespace

int main(int Argc, char** Argv) {
  uint64_t MaxSize = 0x7FFFFFFF;
  std::vector<std::string> Names;
  for (int I = 1; I < Argc; ++I) {
    if (std::strncmp(Argv[I], "--max-size=", 11) == 0)
      MaxSize = std::strtoull(Argv[I] + 11, nullptr, 10);
    else
      Names.push_back(Argv[I]);
  }
  LimitResources();
  // The descriptor's own name: no path from outside reaches the library,
  // whose file names may carry a stream prefix such as "flat-file://".
  torvane::TReaderAnswer Answer = torvane::ReadArchiveEntries("/proc/self/fd/0", Names, MaxSize);
  return WriteAll(torvane::EncodeAnswer(Answer)) ? 0 : 1;
}
