// torvane-check: checks JASS files in one global scope and prints where each
// problem is.
#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Blocks.h"
#include "LargePages.h"
#include "Output.h"
#include "Scanner.h"
#include "Sarif.h"
#include "Scopes.h"
#include "Source.h"

using namespace torvane;
using namespace torvane::cli;

namespace {

constexpr int ExitClean = 0;
constexpr int ExitErrors = 1;
constexpr int ExitTrouble = 2;

const char Usage[] =
    "Usage: torvane-check [--format=text|json|sarif] [--] FILE...\n"
    "Checks JASS scripts. The files are checked in order in one global scope, so a\n"
    "map script follows the scripts whose declarations it uses:\n"
    "  torvane-check common.j Blizzard.j war3map.j\n"
    "FILE - reads standard input.\n"
    "\n"
    "Options:\n"
    "  --format=text     one line per problem: PATH:LINE:COLUMN: error: MESSAGE (default)\n"
    "  --format=json     one JSON document with every file's problems\n"
    "  --format=sarif    a SARIF 2.1.0 log, for code-scanning services\n"
    "  --max-size=BYTES  refuse a file larger than BYTES (at most and by default 2147483647)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 no problem found, 1 problems found, 2 a usage error or a file\n"
    "that could not be read.\n";

// The check runs on a thread of its own with this stack: the parser
// descends once per nesting level, up to MaxNestingDepth levels, and must not
// depend on the stack limit the process was started with. The deepest
// script needs about 1.7 MiB in the Release build and 5 MiB under the
// sanitizers.
constexpr size_t CheckStackSize = size_t(64) << 20;

struct TOptions {
  bool Json = false;
  bool Sarif = false;
  uint64_t MaxSize = MaxSourceSize;
  std::vector<std::string> Files;
};

// A decimal number from 0 to MaxSourceSize.
bool ParseSize(std::string_view Text, uint64_t& Size) {
  if (Text.empty() || Text.size() > 10) return false;
  Size = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return false;
    Size = Size * 10 + uint64_t(C - '0');
  }
  return Size <= MaxSourceSize;
}

// Returns -1 to go on, or the exit status.
int ParseArguments(int Argc, char** Argv, TOptions& Options) {
  bool OptionsEnded = false;
  for (int I = 1; I < Argc; ++I) {
    std::string_view Arg = Argv[I];
    if (OptionsEnded || Arg == "-" || Arg.empty() || Arg[0] != '-') {
      Options.Files.emplace_back(Arg);
    } else if (Arg == "--") {
      OptionsEnded = true;
    } else if (Arg == "--help") {
      std::fputs(Usage, stdout);
      return ExitClean;
    } else if (Arg == "--version") {
      std::printf("torvane-check %s\n", TORVANE_VERSION);
      return ExitClean;
    } else if (Arg == "--format=text" || Arg == "--format=json" || Arg == "--format=sarif") {
      Options.Json = Arg == "--format=json";
      Options.Sarif = Arg == "--format=sarif";
    } else if (Arg.rfind("--max-size=", 0) == 0 &&
               ParseSize(Arg.substr(std::strlen("--max-size=")), Options.MaxSize)) {
    } else {
      std::fprintf(stderr, "torvane-check: unknown option '%s'\n", TerminalName(Arg).c_str());
      std::fprintf(stderr, "Try 'torvane-check --help'.\n");
      return ExitTrouble;
    }
  }
  if (Options.Files.empty()) {
    std::fputs("torvane-check: no file given\n", stderr);
    std::fprintf(stderr, "Try 'torvane-check --help'.\n");
    return ExitTrouble;
  }
  return -1;
}

std::unique_ptr<TReportWriter> MakeWriter(const TOptions& Options, TSink& Out) {
  if (Options.Sarif) {
    std::error_code NoDirectory;
    return std::make_unique<TSarifWriter>(Out, TORVANE_VERSION,
                                          std::filesystem::current_path(NoDirectory).string());
  }
  if (Options.Json) return std::make_unique<TJsonWriter>(Out);
  return std::make_unique<TTextWriter>(Out);
}

// Reads the file Arg names into Source. A file that cannot be read is
// reported on standard error, sets Trouble and is left out (false).
bool ReadScript(const std::string& Arg, const TOptions& Options, TSource& Source, bool& Trouble) {
  std::string Reason;
  if (!ReadSource(Arg, Source, Reason, Options.MaxSize)) {
    std::fprintf(stderr, "torvane-check: %s: %s\n", TerminalName(Source.Path).c_str(),
                 Reason.c_str());
    Trouble = true;
    return false;
  }
  return true;
}

// Checks Source in Document. The scanner ends a text at its first NUL, where
// it leaves the end token: one before the terminating NUL is reported on
// standard error, before the file's report, and sets Trouble.
TDocumentInfo* CheckScript(TDocument* Document, const TSource& Source, bool& Trouble) {
  const char* Text = Source.Text.data();
  TDocumentInfo* Root = CheckText(Document, Text);
  const char* Terminator = Text + Source.Text.size() - 1;
  const char* End = CheckedEnd();
  if (End && End != Terminator) {
    TTextPosition At = PositionOf(Text, End);
    std::fprintf(stderr,
                 "torvane-check: %s:%llu:%llu: contains a NUL byte; the text after it was "
                 "not checked\n",
                 TerminalName(Source.Path).c_str(), static_cast<unsigned long long>(At.Line),
                 static_cast<unsigned long long>(At.Column));
    Trouble = true;
  }
  return Root;
}

// Flushes standard output; a failed write, there or earlier, is reported and
// sets Trouble.
void FinishOutput(const TFileSink& Out, bool& Trouble) {
  int WriteError = Out.Error();
  if (std::fflush(stdout) != 0 && !WriteError) WriteError = errno ? errno : EIO;
  if (WriteError) {
    std::fprintf(stderr, "torvane-check: standard output: %s\n", std::strerror(WriteError));
    Trouble = true;
  }
}

int Check(const TOptions& Options) {
  bool Trouble = false;
  size_t Errors = 0, Files = 0;
  TFileSink Out(stdout);
  std::unique_ptr<TReportWriter> Writer = MakeWriter(Options, Out);

  // Each file's report is written as soon as it is checked, and its text and
  // tree released; the global scope lives to the end, since later files and
  // the messages of earlier ones refer to the names declared in it.
  Init();
  auto* Document = new TDocument;
  Document->Init();
  Writer->BeginReport();
  for (const std::string& Arg : Options.Files) {
    TSource Source;
    if (!ReadScript(Arg, Options, Source, Trouble)) continue;
    TDocumentInfo* Root = CheckScript(Document, Source, Trouble);
    Errors += Root->CountErrors();
    ++Files;
    WriteFile(*Writer, {Source.Path, Root});
    Root->Free();
  }
  Writer->EndReport();
  FinishOutput(Out, Trouble);
  std::fprintf(stderr, "%s\n", Summary(Errors, Files).c_str());

  Document->Free();
  delete Document;

  if (Trouble) return ExitTrouble;
  return Errors ? ExitErrors : ExitClean;
}

struct TCheckRun {
  const TOptions* Options;
  int Status;
};

void* RunCheck(void* Argument) {
  auto* Run = static_cast<TCheckRun*>(Argument);
  try {
    Run->Status = Check(*Run->Options);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "torvane-check: internal error: %s\n", Error.what());
    Run->Status = ExitTrouble;
  }
  return nullptr;
}

// Runs the check on a thread with a stack of CheckStackSize; on the calling
// thread when no such thread can be made.
int CheckOnLargeStack(const TOptions& Options) {
  TCheckRun Run{&Options, ExitTrouble};
  pthread_attr_t Attributes;
  pthread_t Thread;
  bool Started = pthread_attr_init(&Attributes) == 0 &&
                 pthread_attr_setstacksize(&Attributes, CheckStackSize) == 0 &&
                 pthread_create(&Thread, &Attributes, RunCheck, &Run) == 0;
  pthread_attr_destroy(&Attributes);
  if (Started)
    pthread_join(Thread, nullptr);
  else
    RunCheck(&Run);
  return Run.Status;
}

}  // namespace

int main(int Argc, char** Argv) {
  TOptions Options;
  int Status = ParseArguments(Argc, Argv, Options);
  if (Status >= 0) return Status;
  static TLargePageMemory LargePages;
  BlockMemory = &LargePages;
  return CheckOnLargeStack(Options);
}
