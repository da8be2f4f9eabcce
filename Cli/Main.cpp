// torvane-check: checks JASS files in one global scope and prints where each
// problem is.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Blocks.h"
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
    "  --format=text  one line per problem: PATH:LINE:COLUMN: error: MESSAGE (default)\n"
    "  --format=json  one JSON document with every file's problems\n"
    "  --format=sarif a SARIF 2.1.0 log, for code-scanning services\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 no problem found, 1 problems found, 2 a usage error or a file\n"
    "that could not be read.\n";

struct TOptions {
  bool Json = false;
  bool Sarif = false;
  std::vector<std::string> Files;
};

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
    } else {
      std::fprintf(stderr, "torvane-check: unknown option '%s'\n", Argv[I]);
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

bool WriteOut(const std::string& Text) {
  return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size();
}

int Check(const TOptions& Options) {
  bool Trouble = false;
  // Texts and trees stay alive until everything is written: messages refer
  // to names declared in earlier files.
  std::vector<std::unique_ptr<TSource>> Sources;
  std::vector<TCheckedFile> Checked;

  Init();
  auto* Document = new TDocument;
  Document->Init();
  for (const std::string& Arg : Options.Files) {
    auto Source = std::make_unique<TSource>();
    std::string Reason;
    if (!ReadSource(Arg, *Source, Reason)) {
      std::fprintf(stderr, "torvane-check: %s: %s\n", Source->Path.c_str(), Reason.c_str());
      Trouble = true;
      continue;
    }
    if (const char* Nul = FindEmbeddedNul(*Source)) {
      TTextPosition At = PositionOf(Source->Text.data(), Nul);
      std::fprintf(stderr,
                   "torvane-check: %s:%llu:%llu: contains a NUL byte; the text after it was "
                   "not checked\n",
                   Source->Path.c_str(), static_cast<unsigned long long>(At.Line),
                   static_cast<unsigned long long>(At.Column));
      Trouble = true;
    }
    TDocumentInfo* Root = Parse(Source->Text.data());
    Document->Info = Root;
    ParseDocument(Document);
    Checked.push_back({Source->Path, Root});
    Sources.push_back(std::move(Source));
  }

  size_t Errors = 0;
  for (const TCheckedFile& File : Checked) Errors += CountErrors(File.Root);
  std::string Out;
  bool Written = true;
  if (Options.Sarif) {
    std::error_code NoDirectory;
    WriteSarif(Out, Checked, TORVANE_VERSION, std::filesystem::current_path(NoDirectory).string());
    Written = WriteOut(Out);
  } else if (Options.Json) {
    WriteJson(Out, Checked);
    Written = WriteOut(Out);
  } else {
    for (const TCheckedFile& File : Checked) {
      Out.clear();
      WriteText(Out, File);
      Written = Written && WriteOut(Out);
    }
  }
  if (std::fflush(stdout) != 0 || !Written) {
    std::fprintf(stderr, "torvane-check: standard output: %s\n", std::strerror(errno));
    Trouble = true;
  }
  std::fprintf(stderr, "%s\n", Summary(Errors, Checked.size()).c_str());

  for (const TCheckedFile& File : Checked) File.Root->Free();
  Document->Free();
  delete Document;

  if (Trouble) return ExitTrouble;
  return Errors ? ExitErrors : ExitClean;
}

}  // namespace

int main(int Argc, char** Argv) {
  TOptions Options;
  int Status = ParseArguments(Argc, Argv, Options);
  if (Status >= 0) return Status;
  try {
    return Check(Options);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "torvane-check: internal error: %s\n", Error.what());
    return ExitTrouble;
  }
}
