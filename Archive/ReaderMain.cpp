// torvane-map-reader [--max-size=BYTES] [--triggers] NAME...
//
// Reads the archive on its standard input (which must be a file, not a
// pipe) and writes on its standard output whether it opened, each named
// file it holds and, with --triggers, the triggers' sources
// (ReaderAnswer.h). The checker and the workbench start it for every
// archive, so that a damaged or hostile archive that upsets the archive
// library ends this process, not theirs.
#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"
#include "ReaderChild.h"
#ifdef _WIN32
#include "ReaderHeap.h"
#endif
#include "StormReader.h"

namespace {

bool WriteAnswer(std::string_view Bytes) { return torvane::WriteAll(1, {&Bytes, 1}); }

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

#ifdef _WIN32
// A crash ends the reader at once, with the exception's code for its
// status: no report dialog, no debugger.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* Exception) {
  TerminateProcess(GetCurrentProcess(), Exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The job the checker starts the reader in holds it to ReaderMemoryLimit
// of the archive's size, and so does its heap (ReaderHeap.h).
void LimitResources() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnCrash);
  _setmode(1, _O_BINARY);
  LARGE_INTEGER Size;
  torvane::LimitHeap(torvane::ReaderMemoryLimit(
      GetFileSizeEx(GetStdHandle(STD_INPUT_HANDLE), &Size) ? uint64_t(Size.QuadPart) : 0));
}

// The name of the file on standard input, which the checker keeps open so
// that nobody else may change it: no path from outside reaches the library.
std::filesystem::path ArchivePath() {
  std::wstring Name(32768, L'\0');
  DWORD Length = GetFinalPathNameByHandleW(GetStdHandle(STD_INPUT_HANDLE), Name.data(), DWORD(Name.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (Length == 0 || Length >= Name.size()) return {};
  Name.resize(Length);
  return Name;
}
#else
// The address space is limited to ReaderMemoryLimit of the archive's size.
// No core file from a crash either.
void LimitResources() {
  rlimit NoCore = {0, 0};
  setrlimit(RLIMIT_CORE, &NoCore);
#ifndef TORVANE_SHADOW_MEMORY
  struct stat Archive;
  const rlim_t Memory = rlim_t(torvane::ReaderMemoryLimit(fstat(STDIN_FILENO, &Archive) == 0 ? Archive.st_size : 0));
  rlimit Limit = {Memory, Memory};
  setrlimit(RLIMIT_AS, &Limit);
#endif
}

// The descriptor's own name: no path from outside reaches the library,
// whose file names may carry a stream prefix such as "flat-file://".
std::filesystem::path ArchivePath() { return "/proc/self/fd/0"; }
#endif

bool OutputIsTerminal() {
#ifdef _WIN32
  return _isatty(1) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

const char NotByHand[] =
    "torvane-map-reader is a part of torvane-check and torvane-workbench, which start it\n"
    "to read each map archive and read its binary answer; it is not run by hand.\n"
    "To check a map: torvane-check common.j Blizzard.j MAP.w3x\n";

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
  bool SizeGiven = false, Other = false;
  torvane::TReaderQuestion Question;
  for (int I = 1; I < Argc; ++I) {
    if (std::strncmp(Argv[I], "--max-size=", 11) == 0) {
      MaxSize = std::min<uint64_t>(std::strtoull(Argv[I] + 11, nullptr, 10), MaxSize);
      SizeGiven = true;
    } else if (std::strcmp(Argv[I], torvane::ReaderTriggersOption) == 0) {
      Question.Triggers = true;
    } else if (Argv[I][0] == '-') {
      Other = true;
    } else {
      Question.Names.push_back(Argv[I]);
    }
  }
  // Its answer is binary, for the program that started it with a limit and
  // something to read: run by hand, it says what it is instead.
  const bool Asked = !Question.Names.empty() || Question.Triggers;
  if (OutputIsTerminal() || !SizeGiven || !Asked || Other) {
    std::fputs(NotByHand, stderr);
    return 2;
  }
  LimitResources();
  torvane::TAnswerWriter Writer(WriteAnswer);
  torvane::ReadArchiveEntries(ArchivePath(), Question, MaxSize, Writer);
  return Writer.Good() ? 0 : 1;
}
