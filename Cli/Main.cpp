// torvane-check: checks JASS files in one global scope and prints where each
// problem is.
#include <malloc.h>

#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Blocks.h"
#include "Archives.h"
#include "CheckThreads.h"
#include "Children.h"
#include "CheckLocal.h"
#include "Dialect.h"
#include "LineTable.h"
#include "Output.h"
#include "ParallelCheck.h"
#include "Platform.h"
#include "Process.h"
#include "Program.h"
#include "Project.h"
#include "Recording.h"
#include "Scanner.h"
#include "Sarif.h"
#include "StandardScope.h"
#include "Scopes.h"
#include "Source.h"
#include "WorkerThreads.h"

using namespace torvane;
using namespace torvane::cli;

namespace {

constexpr int ExitClean = 0;
constexpr int ExitErrors = 1;
constexpr int ExitTrouble = 2;

const char Usage[] =
    "Usage: torvane-check [OPTION...] [--] FILE...\n"
    "       torvane-check [OPTION...] STANDARD-FILE... --each FILE...\n"
    "Checks JASS scripts. The files are checked in order in one global scope, so a\n"
    "map script follows the scripts whose declarations it uses:\n"
    "  torvane-check common.j Blizzard.j war3map.j\n"
    "With --each, the files before it are checked once and each file after it\n"
    "after them, in a scope of its own:\n"
    "  torvane-check common.j Blizzard.j --each maps/*.w3x\n"
    "FILE - reads standard input. A map archive (.w3x, .w3m, known by its content)\n"
    "stands for its script, war3map.j, named MAP.w3x:war3map.j.\n"
    "\n"
    "Options:\n"
    "  --format=text     one line per problem: PATH:LINE:COLUMN: error: MESSAGE, or\n"
    "                    warning: for what the game runs but is doubtful (default)\n"
    "  --format=json     one JSON document with every file's problems\n"
    "  --format=sarif    a SARIF 2.1.0 log, for code-scanning services\n"
    "  --max-size=BYTES  refuse a file larger than BYTES (at most and by default 2147483647)\n"
    "  --jobs=N          check on N threads at once (by default one for each processor)\n"
    "  --dialect=jass    check every file as plain JASS\n"
    "  --dialect=vjass   check every file as vJass but the standard files (common*.j,\n"
    "                    Blizzard*.j) and AI scripts (.ai), which stay plain JASS\n"
    "  --dialect=auto    check .vj and .vjass files as vJass, .ai files as plain JASS,\n"
    "                    and any other as vJass when a line starts a library, scope,\n"
    "                    struct, interface, module or text macro (by default only\n"
    "                    .vj and .vjass files are vJass)\n"
    "  --project FILE    check the files of the project file FILE (torvane.json):\n"
    "                    its standard files, then the files its patterns name\n"
    "  --import-path DIR look for a file that \"//! import\" names in DIR when the\n"
    "                    importing file's folder does not hold it (may be repeated)\n"
    "  --no-warnings     leave the warnings out of the report and the counts\n"
    "  --warnings-as-errors\n"
    "                    end with status 1 for a warning too\n"
    "  --each            check each file after this one after the files before it,\n"
    "                    which are checked once\n"
    "  --map-std         check a map archive that carries its own scripts\\common.j and\n"
    "                    scripts\\Blizzard.j after those, in a scope of its own\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 no error found (warnings may have been), 1 errors found, 2 a\n"
    "usage error or a file that could not be read.\n";

struct TOptions {
  bool Json = false;
  bool Sarif = false;
  bool MapStandard = false;
  // As --dialect gives it; without it, only .vj and .vjass files are vJass,
  // or, with --project, the project's dialect decides.
  std::optional<TDialect> Dialect;
  std::string ProjectFile;  // --project
  std::optional<TProject> Project;
  std::vector<TProjectNote> ProjectNotes;
  size_t Standard = 0;  // the files that are a project's standard files, first
  std::vector<std::string> ImportPaths;
  bool HideWarnings = false;
  bool WarningsAsErrors = false;
  size_t Each = SIZE_MAX;  // where the files checked each on its own begin
  uint64_t MaxSize = MaxSourceSize;
  unsigned Jobs = 0;  // 0: one for each processor
  std::vector<std::string> Files;
};

// The most threads --jobs asks for.
constexpr uint64_t MostJobs = 1024;

// A decimal number from Least to Most, which is below 10^10.
bool ParseNumber(std::string_view Text, uint64_t Least, uint64_t Most, uint64_t& Value) {
  if (Text.empty() || Text.size() > 10) return false;
  Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return false;
    Value = Value * 10 + uint64_t(C - '0');
  }
  return Value >= Least && Value <= Most;
}

bool ParseJobs(std::string_view Text, unsigned& Jobs) {
  uint64_t Value;
  if (!ParseNumber(Text, 1, MostJobs, Value)) return false;
  Jobs = unsigned(Value);
  return true;
}

// Returns -1 to go on, or the exit status.
int ParseArguments(int Argc, char** Argv, TOptions& Options) {
  bool OptionsEnded = false;
  TDialect Dialect;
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
    } else if (Arg == "--each") {
      if (Options.Each != SIZE_MAX) {
        std::fputs("torvane-check: --each may be given once\n", stderr);
        std::fprintf(stderr, "Try 'torvane-check --help'.\n");
        return ExitTrouble;
      }
      Options.Each = Options.Files.size();
    } else if (Arg == "--map-std") {
      Options.MapStandard = true;
    } else if (Arg.rfind("--dialect=", 0) == 0 && ParseDialect(Arg.substr(std::strlen("--dialect=")), Dialect)) {
      Options.Dialect = Dialect;
    } else if (Arg == "--project" && I + 1 < Argc) {
      Options.ProjectFile = Argv[++I];
    } else if (Arg.rfind("--project=", 0) == 0 && Arg.size() > std::strlen("--project=")) {
      Options.ProjectFile = Arg.substr(std::strlen("--project="));
    } else if (Arg == "--import-path" && I + 1 < Argc) {
      Options.ImportPaths.emplace_back(Argv[++I]);
    } else if (Arg.rfind("--import-path=", 0) == 0) {
      Options.ImportPaths.emplace_back(Arg.substr(std::strlen("--import-path=")));
    } else if (Arg == "--no-warnings") {
      Options.HideWarnings = true;
    } else if (Arg == "--warnings-as-errors") {
      Options.WarningsAsErrors = true;
    } else if (Arg.rfind("--max-size=", 0) == 0 &&
               ParseNumber(Arg.substr(std::strlen("--max-size=")), 0, MaxSourceSize, Options.MaxSize)) {
    } else if (Arg.rfind("--jobs=", 0) == 0 && ParseJobs(Arg.substr(std::strlen("--jobs=")), Options.Jobs)) {
    } else {
      std::fprintf(stderr, "torvane-check: unknown option '%s'\n", TerminalName(Arg).c_str());
      std::fprintf(stderr, "Try 'torvane-check --help'.\n");
      return ExitTrouble;
    }
  }
  if (!Options.ProjectFile.empty() && (!Options.Files.empty() || Options.Each != SIZE_MAX)) {
    std::fputs("torvane-check: --project checks the project's files: give no file and no --each with it\n",
               stderr);
    std::fprintf(stderr, "Try 'torvane-check --help'.\n");
    return ExitTrouble;
  }
  if (!Options.ProjectFile.empty()) return -1;
  if (Options.Files.size() == Options.Each) {
    std::fputs("torvane-check: no file given after --each\n", stderr);
    std::fprintf(stderr, "Try 'torvane-check --help'.\n");
    return ExitTrouble;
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
    return std::make_unique<TSarifWriter>(Out, TORVANE_VERSION, CurrentDirectory());
  }
  if (Options.Json) return std::make_unique<TJsonWriter>(Out);
  return std::make_unique<TTextWriter>(Out);
}

// The calling thread's checks take their blocks from a resource of its own.
void UseCheckMemory() { BlockMemory = CheckMemory(); }

// A text from this size on is checked on several threads, when there are.
constexpr size_t OnThreadsFrom = size_t(256) << 10;

std::string LowerBaseName(const std::string& Path) {
  size_t Slash = Path.find_last_of("/\\");
  std::string Name = Path.substr(Slash == std::string::npos ? 0 : Slash + 1);
  for (char& C : Name)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Name;
}

bool EndsWith(const std::string& Text, const std::string& End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// Reads the project file and finds its files: the standard files first,
// then the program's. Returns -1 to go on, or the exit status.
int ReadProjectFiles(TOptions& Options) {
  TProject Project;
  TProjectError Error;
  if (!ReadProject(Options.ProjectFile, Project, Error)) {
    std::fprintf(stderr, "torvane-check: %s\n", TerminalName(Error.ToString()).c_str());
    return ExitTrouble;
  }
  TProjectFiles Found = ProjectFiles(Project);
  Options.Files = Project.StandardFiles;
  Options.Standard = Options.Files.size();
  Options.Files.insert(Options.Files.end(), Found.Files.begin(), Found.Files.end());
  Options.ImportPaths.insert(Options.ImportPaths.begin(), Project.ImportPaths.begin(), Project.ImportPaths.end());
  Options.ProjectNotes = std::move(Found.Notes);
  Options.Project = std::move(Project);
  return -1;
}

// How the file at Index in the run's list is checked: by the dialect
// --dialect gives every file (vjass leaving the standard files plain
// JASS), by the project's for its files, else by its name. ByText: a .j
// file whose text decides.
TScriptDialect DialectOf(const TOptions& Options, size_t Index) {
  const std::string& Arg = Options.Files[Index];
  if (Index < Options.Standard) return TScriptDialect::Jass;
  if (Options.Dialect == TDialect::Jass) return TScriptDialect::Jass;
  const std::string Name = LowerBaseName(Arg);
  if (Options.Dialect == TDialect::VJass) {
    // An AI script is plain JASS always.
    const bool Standard = EndsWith(Name, ".ai") || (!Options.Project &&
                          (Name.rfind("common", 0) == 0 || Name.rfind("blizzard", 0) == 0) && EndsWith(Name, ".j"));
    return Standard ? TScriptDialect::Jass : TScriptDialect::VJass;
  }
  if (Options.Dialect) return DialectByName(Arg, *Options.Dialect);
  if (Options.Project) return DialectByName(Arg, Options.Project->Dialect);
  return DialectByName(Arg, TDialect::Jass);
}

// One run over files: where its report and its lines for standard error
// go, what it found, and the threads a large text may be checked on.
struct TRun {
  TRun(const TOptions& Options, TReportWriter& Report, TSink& Err, THelperThreads* Helpers = nullptr)
      : Options(Options), Writer(Report, Options.HideWarnings), Err(Err), Helpers(Helpers) {}
  const TOptions& Options;
  TTally Writer;  // counts what it reports
  TSink& Err;
  THelperThreads* Helpers;
  TChildReports Children;
  bool Trouble = false;
  size_t Files = 0;
};

// "torvane-check: PATH: REASON" on the run's standard error; sets Trouble.
void Complain(TRun& Run, const TSource& Source, const std::string& Reason) {
  Run.Err.Write("torvane-check: " + TerminalName(Source.Path) + ": " + Reason + "\n");
  Run.Trouble = true;
}

// Reads the file Arg names into Source; a map archive gives its script, and
// into Map with --map-std its own standard files, in a vJass check (VJass)
// its triggers instead. False, with the Reason, when it cannot be read.
bool ReadScript(const std::string& Arg, const TOptions& Options, bool VJass, TSource& Source,
                TMapSources& Map, std::string& Reason) {
  const TMapParts Parts{.Standard = Options.MapStandard && !VJass, .Triggers = VJass};
  return ReadSource(Arg, Source, Reason, Options.MaxSize) &&
         (!IsArchiveSource(Source) || OpenMapArchive(Source, Parts, Options.MaxSize, Map, Reason));
}

// The check ends a text at its first NUL: one before the terminating NUL is
// reported on standard error, before the file's report, and sets Trouble.
// Called right after the check, on its thread.
void ReportNulByte(TRun& Run, const TSource& Source) {
  const char* Text = Source.Text.data();
  const char* Terminator = Text + Source.Text.size() - 1;
  const char* End = CheckedEnd();
  if (!End || End == Terminator) return;
  const TLineColumn At = LineAndColumn(std::string_view(Text, size_t(Terminator - Text)), size_t(End - Text));
  Run.Err.Write("torvane-check: " + TerminalName(Source.Path) + ":" + std::to_string(At.Line + 1) + ":" +
                std::to_string(At.Column + 1) + ": contains a NUL byte; the text after it was not checked\n");
  Run.Trouble = true;
}

// Flushes standard output; a failed write, there or earlier, is reported and
// sets Trouble.
void FinishOutput(TRun& Run, const TFileSink& Out) {
  int WriteError = Out.Error();
  if (std::fflush(stdout) != 0 && !WriteError) WriteError = FailedWriteError();
  if (WriteError) {
    Run.Err.Write("torvane-check: standard output: " + ErrorText(WriteError) + "\n");
    Run.Trouble = true;
  }
}

// A check of Source in Scope ran out of memory. The scanner and the parser
// were left in the middle of the text: no further file can be checked in
// that state (false).
bool OutOfMemory(TRun& Run, TDocument* Scope, const TSource& Source) {
  // The tree first, for the memory the message takes.
  if (Scope && Scope->Info) Scope->Info->Free();
  if (Scope) Scope->Info = nullptr;
  Run.Children.Clear();
  Complain(Run, Source, "not enough memory to check it");
  Run.Writer.Unreadable(Source.Path, "not enough memory to check it");
  return false;
}

// Reports Source, checked into Root, which the caller frees.
void ReportSource(TRun& Run, const TSource& Source, TDocumentInfo* Root) {
  if (!Source.Archive.empty()) Run.Writer.Inside(Source.Archive, Source.Entry);
  if (Source.Text.Shrank()) {
    Complain(Run, Source, "the file shrank while it was checked");
  } else {
    ReportNulByte(Run, Source);
    ++Run.Files;
    if (int Lost = Run.Children.WriteFile(Run.Writer, {Source.Path, Root}))
      Complain(Run, Source,
               std::string("the report of its child documents could not be kept: ") + ErrorText(Lost));
    // The SARIF report reads the text again, for its lines.
    if (Source.Text.Shrank()) Complain(Run, Source, "the file shrank while it was checked");
  }
  Run.Children.Clear();
}

// Checks Source in Scope and reports it; false when the run cannot go on.
bool CheckSource(TRun& Run, TDocument* Scope, const TSource& Source) {
  TDocumentInfo* Root;
  try {
    TReleasePassedPages Release(Source.Text);
    if (Run.Helpers && Source.Text.size() >= OnThreadsFrom)
      Root = CheckTextOnThreads(Scope, Source.Text.data(), Source.Text.size() - 1, *Run.Helpers);
    else
      Root = CheckText(Scope, Source.Text.data());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(Run, Scope, Source);
  }
  ReportSource(Run, Source, Root);
  Root->Free();
  return true;
}

// A map with standard files of its own is checked after them, in a scope of
// its own.
bool CheckAfterOwnStandard(TRun& Run, std::deque<TSource>& Standard, const TSource& Map) {
  auto* Scope = new TDocument;
  Scope->Init();
  bool Go = true;
  std::string Names;
  for (const TSource& File : Standard) {
    Names += (Names.empty() ? "" : ", ") + File.Entry;
    if (Go) Go = CheckSource(Run, Scope, File);
  }
  if (Go) Go = CheckSource(Run, Scope, Map);
  Run.Err.Write(TerminalName(Map.Archive) + ": checked after its own " + TerminalName(Names) + "\n");
  Scope->Free();
  delete Scope;
  return Go;
}

// Reads the file Arg names into Source (and a map's parts into Map, see
// ReadScript). A file that cannot be read is reported, on standard error
// and in the report, sets Trouble and is left out (false).
bool ReadFile(TRun& Run, const std::string& Arg, TSource& Source, TMapSources& Map, bool VJass = false) {
  std::string Reason;
  try {
    if (ReadScript(Arg, Run.Options, VJass, Source, Map, Reason)) return true;
  } catch (const std::bad_alloc&) {
    Reason = "not enough memory to read it";
  }
  if (Source.Path.empty()) Source.Path = Arg;
  Complain(Run, Source, Reason);
  Run.Writer.Unreadable(Source.Path, Reason);
  return false;
}

// A file that "//! import" names: false when it cannot be read.
bool ReadImport(const TOptions& Options, const std::string& Path, std::string& Text) {
  TSource Source;
  std::string Reason;
  if (!ReadSource(Path, Source, Reason, Options.MaxSize)) return false;
  Text.assign(Source.Text.data(), Source.Text.size() - 1);
  return true;
}

// Checks the vJass files read into Sources as one program in Scope and
// reports each; false when the run cannot go on.
bool CheckVJass(TRun& Run, TDocument* Scope, const std::vector<const TSource*>& Sources) {
  if (Sources.empty()) return true;
  std::vector<TProgramFile> Files;
  for (const TSource* Source : Sources) Files.push_back({Source->Path, Source->Text.data()});
  TProgramOptions Options;
  Options.Imports.ImportPaths = Run.Options.ImportPaths;
  Options.Imports.ReadFile = [&Run](const std::string& Path, std::string& Text) {
    return ReadImport(Run.Options, Path, Text);
  };
  // The program keeps its files' trees whole: their children are written
  // from the tree, not handed over as they are finished.
  Run.Children.Detach();
  std::unique_ptr<TProgram> Program;
  try {
    Program = CheckProgram(Scope, Files, Options);
  } catch (const std::bad_alloc&) {
    Program.reset();
    Run.Children.Attach();
    Complain(Run, *Sources.front(), "not enough memory to check it");
    return false;
  }
  for (const TSource* Source : Sources)
    if (!Source->Archive.empty()) Run.Writer.ProgramEntry(Source->Archive, Source->Entry);
  for (size_t I = 0; I < Sources.size(); ++I) {
    if (!Sources[I]->Archive.empty()) Run.Writer.Inside(Sources[I]->Archive, Sources[I]->Entry);
    ++Run.Files;
    WriteFile(Run.Writer, {Sources[I]->Path, Program->Roots[I]});
  }
  Program.reset();
  Run.Children.Attach();
  return true;
}

// Tells what the run found beside diagnostics about Path: on standard
// error, and in the report.
void Notice(TRun& Run, const std::string& Path, const std::string& Message) {
  Run.Err.Write(TerminalName(Path) + ": " + Message + "\n");
  Run.Writer.Notice(Path, Message);
}

// The vJass files of Source, read into it and Map: a map archive's
// triggers, or its script when it has none, which the run tells; any other
// file itself.
std::vector<const TSource*> VJassFiles(TRun& Run, const TSource& Source, const TMapSources& Map) {
  std::vector<const TSource*> Files;
  if (!Source.Archive.empty() && !Map.TriggersNote.empty())
    Notice(Run, Source.Archive,
           Map.TriggersNote + (Map.Triggers.empty() ? ": its " + Source.Entry + " is checked instead" : ""));
  for (const TSource& Trigger : Map.Triggers) Files.push_back(&Trigger);
  if (Files.empty()) Files.push_back(&Source);
  return Files;
}

// Whether Source, read as plain JASS would read it, is vJass by its text; a
// map archive is not: its script is compiled.
bool VJassByText(const TSource& Source) {
  return Source.Archive.empty() && LooksLikeVJass(std::string_view(Source.Text.data(), Source.Text.size() - 1));
}

// Checks and reports Source, read with Map, in Scope; false when the run
// cannot go on.
bool CheckRead(TRun& Run, TDocument* Scope, const TSource& Source, TMapSources& Map) {
  if (!Map.Standard.empty()) return CheckAfterOwnStandard(Run, Map.Standard, Source);
  return CheckSource(Run, Scope, Source);
}

// Reads, checks and reports the file Arg names, in Scope; false when the run
// cannot go on.
bool CheckFile(TRun& Run, TDocument* Scope, const std::string& Arg) {
  TSource Source;
  TMapSources Map;
  if (!ReadFile(Run, Arg, Source, Map)) return true;
  return CheckRead(Run, Scope, Source, Map);
}

// With --each: a standard file, checked once into Standard.
bool AddStandardFile(TRun& Run, TStandardScope& Standard, const std::string& Arg) {
  TSource Source;
  TMapSources Ignored;  // a standard file's own standard files
  if (!ReadFile(Run, Arg, Source, Ignored)) return true;
  TDocumentInfo* Root;
  try {
    TReleasePassedPages Release(Source.Text);
    Root = Standard.AddStandard(Source.Text.data());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(Run, &Standard.Scope, Source);
  }
  ReportSource(Run, Source, Root);
  Root->Free();
  return true;
}

// With --each: the map at Index, read into Source (and Map, its parts),
// checked after the standard files, then its line of the summary.
bool CheckEachFile(TRun& Run, const TStandardScope& Standard, size_t Index, TSource& Source, TMapSources& Map) {
  const std::string& Arg = Run.Options.Files[Index];
  const TScriptDialect Dialect = DialectOf(Run.Options, Index);
  if (!ReadFile(Run, Arg, Source, Map, Dialect == TScriptDialect::VJass)) return true;
  const bool VJass = Dialect == TScriptDialect::VJass || (Dialect == TScriptDialect::ByText && VJassByText(Source));
  const size_t Errors = Run.Writer.Errors, Warnings = Run.Writer.Warnings;
  bool Go = true;
  if (VJass) {
    // A program of its own, in a scope that goes on from the standard files'.
    TDocument Scope;
    Scope.Init();
    Scope.Continue(Standard.Scope);
    Go = CheckVJass(Run, &Scope, VJassFiles(Run, Source, Map));
    Scope.Free();
  } else if (!Map.Standard.empty()) {
    Go = CheckAfterOwnStandard(Run, Map.Standard, Source);
  } else {
    try {
      TReleasePassedPages Release(Source.Text);
      Standard.CheckAfter(Source.Text.data(), [&](TDocumentInfo* Root) { ReportSource(Run, Source, Root); });
    } catch (const std::bad_alloc&) {
      Go = OutOfMemory(Run, nullptr, Source);
    }
  }
  Run.Err.Write(TerminalName(Source.Archive.empty() ? Source.Path : Source.Archive) + ": " +
                Counted(Run.Writer.Errors - Errors, Run.Writer.Warnings - Warnings) + "\n");
  return Go;
}

// A file after --each, checked on any thread into a run of its own, whose
// report and lines for standard error wait until the files before it are
// written.
struct TEachFile {
  explicit TEachFile(const TOptions& Options) : Run(Options, Report, Err) {}
  TRecordedReport Report;
  TStringSink Err;
  TRun Run;
  TSource Source;  // alive until the report is written, which may read it
  TMapSources Map;
  bool Go = true;
};

// Writes File's report and lines into Run's, whose writer counts its
// records again; false when the run cannot go on.
bool WriteEachFile(TRun& Run, TEachFile& File, const TFileSink& Out) {
  const int Lost = File.Report.Replay(Run.Writer);
  Run.Err.Write(File.Err.Text);
  if (Lost) Complain(Run, File.Source, "its report could not be kept: " + ErrorText(Lost));
  Run.Trouble |= File.Run.Trouble;
  Run.Files += File.Run.Files;
  return File.Go && !Out.Error();
}

// The files before --each once, into a scope that each file after it is
// checked after, on Threads, in a scope of its own.
void CheckEach(TRun& Run, const TFileSink& Out, TCheckThreads& Threads) {
  TStandardScope Standard;
  Standard.Init();
  const std::vector<std::string>& Files = Run.Options.Files;
  bool Go = true;
  for (size_t I = 0; I < Run.Options.Each && Go && !Out.Error(); ++I)
    Go = AddStandardFile(Run, Standard, Files[I]);
  if (Go && !Out.Error()) {
    const size_t First = Run.Options.Each;
    std::vector<std::unique_ptr<TEachFile>> Checked(Files.size() - First);
    TWorkerThreads& Pool = Threads.Pool();
    RunInOrder(
        Pool, Checked.size(), 2 * size_t(Pool.Count()),
        [&](size_t I) {
          UseCheckMemory();
          auto File = std::make_unique<TEachFile>(Run.Options);
          File->Run.Children.Attach();
          File->Go = CheckEachFile(File->Run, Standard, First + I, File->Source, File->Map);
          File->Run.Children.Detach();
          Checked[I] = std::move(File);
        },
        [&](size_t I) {
          const bool On = WriteEachFile(Run, *Checked[I], Out);
          Checked[I].reset();
          return On;
        });
  }
  Standard.Free();
}

// The number of threads to check on.
unsigned JobsOf(const TOptions& Options) {
  if (!ChecksRunConcurrently) return 1;
  return Options.Jobs ? Options.Jobs : ProcessorCount();
}

int Check(const TOptions& Options) {
  TFileSink Out(stdout);
  TFileSink Err(stderr);
  std::unique_ptr<TReportWriter> Writer = MakeWriter(Options, Out);
  // Each file's report is written as soon as it is checked, and its text and
  // tree released; the children's reports are written as the check finishes
  // each child. The global scope lives to the end, since later files and the
  // messages of earlier ones refer to the names declared in it.
  Init();
  UseCheckMemory();
  TCheckThreads Threads(JobsOf(Options));
  TRun Run(Options, *Writer, Err, Threads.Jobs() > 1 ? &Threads : nullptr);
  TDocument Document;
  Document.Init();
  Run.Children.Attach();
  Run.Writer.BeginReport();
  for (const TProjectNote& Note : Options.ProjectNotes) Notice(Run, Note.Path, Note.Message);
  if (Options.Each != SIZE_MAX) {
    CheckEach(Run, Out, Threads);
  } else {
    // The vJass files are one program, checked after the others.
    std::deque<TSource> VJass;
    std::deque<TMapSources> Maps;
    std::vector<const TSource*> Program;
    bool Go = true;
    for (size_t I = 0; I < Options.Files.size() && Go; ++I) {
      // Once the report cannot be written, checking on would be wasted.
      if (Out.Error()) break;
      const std::string& Arg = Options.Files[I];
      const TScriptDialect Dialect = DialectOf(Options, I);
      if (Dialect == TScriptDialect::VJass) {
        if (ReadFile(Run, Arg, VJass.emplace_back(), Maps.emplace_back(), true))
          for (const TSource* File : VJassFiles(Run, VJass.back(), Maps.back())) Program.push_back(File);
      } else if (Dialect == TScriptDialect::Jass) {
        Go = CheckFile(Run, &Document, Arg);
      } else if (ReadFile(Run, Arg, VJass.emplace_back(), Maps.emplace_back())) {
        if (VJassByText(VJass.back())) {
          Program.push_back(&VJass.back());
        } else {
          Go = CheckRead(Run, &Document, VJass.back(), Maps.back());
          VJass.pop_back();
          Maps.pop_back();
        }
      }
    }
    if (Go && !Out.Error()) CheckVJass(Run, &Document, Program);
  }
  Run.Children.Detach();
  Run.Writer.EndReport();
  FinishOutput(Run, Out);
  Err.Write(Summary(Run.Writer.Errors, Run.Writer.Warnings, Run.Files) + "\n");

  Document.Free();

  if (Run.Trouble) return ExitTrouble;
  const bool Failed = Run.Writer.Errors || (Options.WarningsAsErrors && Run.Writer.Warnings);
  return Failed ? ExitErrors : ExitClean;
}

struct TCheckThread {
  const TOptions* Options;
  int Status;
};

void RunCheck(void* Argument) {
  auto* Run = static_cast<TCheckThread*>(Argument);
  try {
    Run->Status = Check(*Run->Options);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "torvane-check: internal error: %s\n", Error.what());
    Run->Status = ExitTrouble;
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  UseBinaryStandardStreams();
  TArguments Arguments(Argc, Argv, /*ExpandWildcards=*/true);
  TOptions Options;
  int Status = ParseArguments(Arguments.Argc(), Arguments.Argv(), Options);
  if (Status < 0 && !Options.ProjectFile.empty()) Status = ReadProjectFiles(Options);
  if (Status >= 0) return Status;
  IgnoreBrokenPipes();
#ifdef M_ARENA_MAX
  // One thread allocates at a time: the check's thread needs no heap of its own.
  if (JobsOf(Options) == 1) mallopt(M_ARENA_MAX, 1);
#endif
  TCheckThread Run{&Options, ExitTrouble};
  if (!RunOnCheckStack(RunCheck, &Run)) {
    std::fprintf(stderr, "torvane-check: not enough memory for the check's stack of %zu MiB\n",
                 std::end(CheckStackSizes)[-1] >> 20);
    return ExitTrouble;
  }
  return Run.Status;
}
