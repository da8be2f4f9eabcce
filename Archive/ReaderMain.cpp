// torvane-map-reader [--max-size=BYTES] NAME...
//
// Reads the archive on its standard input (which must be a file, not a
// pipe) and writes on its standard output whether it opened and each named
// file it holds (ReaderAnswer.h). The checker and the workbench start it for
// every archive, so that a damaged or hostile archive that upsets the
// archive library ends this process, not theirs.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderChild.h"
#include "StormReader.h"

namespace {

bool WriteAnswer(std::string_view Bytes) {
  return torvane::WriteAll(STDOUT_FILENO, Bytes.data(), Bytes.size());
}

#if defined(__SANITIZE_ADDRESS__)
#define TORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVANE_ASAN 1
#endif
#endif
// The address space of a sanitizer with shadow memory cannot be limited.
#if defined(TORVANE_ASAN) || defined(__SANITIZE_THREAD__)
#define TORVANE_SHADOW_MEMORY 1
#endif

// A damaged archive's tables may claim gigabytes, which the library then
// allocates and clears. The reader holds a file a piece at a time, so its
// address space is limited to a margin plus a few times the archive's size,
// which any archive's tables and a file's sector table fit in: a larger
// allocation fails, and with it the opening or the read. No core file from
// a crash either.
void LimitResources() {
  rlimit NoCore = {0, 0};
  setrlimit(RLIMIT_CORE, &NoCore);
#ifndef TORVANE_SHADOW_MEMORY
  struct stat Archive;
  const rlim_t Memory = (rlim_t(256) << 20) + 4 * rlim_t(fstat(STDIN_FILENO, &Archive) == 0 ? Archive.st_size : 0);
  rlimit Limit = {Memory, Memory};
  setrlimit(RLIMIT_AS, &Limit);
#endif
}

}  // namespace

#ifdef TORVANE_ASAN
// The sanitizer's address space cannot be limited; its allocator can. A
// crash in the archive library ends the reader by its signal, as in every
// build, without a report on code the sanitizer does not see into.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=512:handle_segv=0:handle_sigbus=0:"
         "handle_sigfpe=0:handle_sigill=0";
}
#endif

int main(int Argc, char** Argv) {
  uint64_t MaxSize = 0x7FFFFFFF;
  std::vector<std::string> Names;
  for (int I = 1; I < Argc; ++I) {
    if (std::strncmp(Argv[I], "--max-size=", 11) == 0)
      MaxSize = std::min<uint64_t>(std::strtoull(Argv[I] + 11, nullptr, 10), MaxSize);
    else
      Names.push_back(Argv[I]);
  }
  LimitResources();
  // The descriptor's own name: no path from outside reaches the library,
  // whose file names may carry a stream prefix such as "flat-file://".
  torvane::TAnswerWriter Writer(WriteAnswer);
  torvane::ReadArchiveEntries("/proc/self/fd/0", Names, MaxSize, Writer);
  return Writer.Good() ? 0 : 1;
}
