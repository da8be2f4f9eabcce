// Throughput of the scanner and of the whole check, each set against a plain
// byte scan of the same text measured in the same run.
//
//   torvane-bench [--corpus=DIR] [--inputs=DIR [--check=PATH] [--baseline=PATH]
//                 [--baseline-adversarial] [--runs=N]]
//                 [--baseline-bench=PATH [--rounds=N]] [benchmark flags]
//
// Texts come from the corpus folder; without it, from a generated script.
// With --inputs (the folder bench/make-inputs.py wrote), whole torvane-check
// processes are measured too, and with --baseline another build beside it.
// With --baseline-bench (another build's torvane-bench), the library
// benchmarks of both builds run in turn and are shown side by side.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Blocks.h"
#ifdef TORVANE_BENCH_COMPARE
#include "Compare.h"
#include "VJassBench.h"
#endif
#include "Index.h"
#include "Processes.h"
#include "Scanner.h"
#include "Scopes.h"
#include "StandardScope.h"

namespace {

using namespace torvane;

struct TText {
  std::string Name;
  std::vector<std::string> Prelude;  // checked first in the same scope, not timed
  std::vector<std::string> Parts;    // timed, checked in order in one scope
  size_t Bytes = 0;                  // of Parts
  size_t Diagnostics = 0;            // found in Parts by one check
};

bool ReadFile(const std::string& Path, std::string& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::ostringstream Out;
  Out << In.rdbuf();
  Text = Out.str();
  return bool(In);
}

// A valid script of at least MinBytes: globals, natives and many functions
// with locals, loops, branches, calls, strings and every kind of literal.
std::string SyntheticScript(size_t MinBytes) {
  std::string S =
      "// generated for the benchmark\n"
      "type agent extends handle\n"
      "type unit extends agent\n"
      "native I2S takes integer i returns string\n"
      "native GetUnitX takes unit u returns real\n"
      "globals\n"
      "    constant real Scale = 1.5\n"
      "    unit array Units\n"
      "    string Prefix = \"unit \"\n";
  const int Counters = 100;
  for (int I = 0; I < Counters; ++I)
    S += "    integer Counter" + std::to_string(I) + " = " + std::to_string(I * 37) + "\n";
  S += "endglobals\n\n";
  for (int N = 0; S.size() < MinBytes; ++N) {
    std::string Counter = "Counter" + std::to_string(N % Counters);
    S += "function F" + std::to_string(N) +
         " takes integer n, real x returns real\n"
         "    local integer i = 0\n"
         "    local real sum = x * Scale\n"
         "    local string s = Prefix + I2S(n)\n"
         "    loop\n"
         "        exitwhen i >= n\n"
         "        if i == 0x10 or i > 'A000' then\n"
         "            set sum = sum + GetUnitX(Units[i]) / 2.0\n"
         "        elseif not (i != 017) then\n"
         "            set " + Counter + " = " + Counter + " + i * 3\n"
         "        else\n"
         "            set s = s + \"\\tx\\\\\" // tab, x, backslash\n"
         "        endif\n"
         "        set i = i + 1\n"
         "    endloop\n";
    if (N > 0) S += "    call F" + std::to_string(N - 1) + "(n - 1, sum)\n";
    S += "    return sum\nendfunction\n\n";
  }
  return S;
}

// Byte at a time up to the NUL, as the scanner walks the text.
size_t CountLineBreaks(const char* P) {
  size_t Count = 0;
  for (; *P; ++P) Count += (*P == '\n') | (*P == '\r');
  return Count;
}

// Checks Texts in order in Document's scope; appends the roots to Roots.
void CheckInto(TDocument* Document, const std::vector<std::string>& Texts,
               std::vector<TDocumentInfo*>& Roots) {
  for (const std::string& Text : Texts) Roots.push_back(CheckText(Document, Text.c_str()));
}

void FreeAll(TDocument* Document, std::vector<TDocumentInfo*>& Roots) {
  for (TDocumentInfo* Root : Roots) Root->Free();
  Roots.clear();
  Document->Free();
  delete Document;
}

size_t DiagnosticsOf(const TText& Text) {
  auto* Document = new TDocument;
  Document->Init();
  std::vector<TDocumentInfo*> Roots;
  CheckInto(Document, Text.Prelude, Roots);
  size_t First = Roots.size();
  CheckInto(Document, Text.Parts, Roots);
  size_t Count = 0;
  for (size_t I = First; I < Roots.size(); ++I) Count += Roots[I]->CountErrors();
  FreeAll(Document, Roots);
  return Count;
}

void ByteScan(benchmark::State& State, const TText* Text) {
  for (auto _ : State) {
    for (const std::string& Part : Text->Parts) {
      const char* P = Part.c_str();
      benchmark::DoNotOptimize(P);
      size_t Breaks = CountLineBreaks(P);
      benchmark::DoNotOptimize(Breaks);
    }
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text->Bytes));
}

void ScanOnly(benchmark::State& State, const TText* Text) {
  for (auto _ : State) {
    for (const std::string& Part : Text->Parts) {
      TDocumentInfo* Root = Parse(Part.c_str());
      while (CurrentToken.Token != ttEnd) Next();
      Root->Free();
    }
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text->Bytes));
}

// Parse, ParseDocument and the release of the tree and the scope. With a
// prelude, the prelude's check and the release of the scope are not timed.
void FullCheck(benchmark::State& State, const TText* Text) {
  std::vector<TDocumentInfo*> Roots;
  for (auto _ : State) {
    bool Prelude = !Text->Prelude.empty();
    if (Prelude) State.PauseTiming();
    auto* Document = new TDocument;
    Document->Init();
    CheckInto(Document, Text->Prelude, Roots);
    size_t First = Roots.size();
    if (Prelude) State.ResumeTiming();
    CheckInto(Document, Text->Parts, Roots);
    for (size_t I = First; I < Roots.size(); ++I) Roots[I]->Free();
    Roots.resize(First);
    if (Prelude) State.PauseTiming();
    FreeAll(Document, Roots);
    if (Prelude) State.ResumeTiming();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text->Bytes));
}

// A map checked after the standard files kept checked in a TStandardScope,
// each pass rolled back after it; with Indexed, with an index of names on
// that rests on the standard files' index, as the language server checks.
void CheckAfterStandard(benchmark::State& State, const TText* Text, bool Indexed) {
  TStandardScope Scope;
  Scope.Init();
  TIndex Standard;
  CurrentIndex = Indexed ? &Standard : nullptr;
  for (const std::string& Prelude : Text->Prelude) Scope.AddStandard(Prelude.c_str())->Free();
  TIndex Own(&Standard);
  for (auto _ : State) {
    Own.Clear();
    CurrentIndex = Indexed ? &Own : nullptr;
    for (const std::string& Part : Text->Parts) Scope.CheckAfter(Part.c_str(), [](TDocumentInfo*) {});
    CurrentIndex = nullptr;
  }
  Scope.Free();
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text->Bytes));
}

const char* const CorpusMaps[] = {"5211dota", "defendwintercastle", "footmen-vs-grunts",
                                  "warcraftmaul", "tribute-alliance"};

std::vector<TText> LoadTexts(const std::string& Corpus, bool& Synthetic) {
  std::string Common, Blizzard;
  Synthetic = !(ReadFile(Corpus + "/std/common.j", Common) &&
                ReadFile(Corpus + "/std/Blizzard.j", Blizzard));
  std::vector<TText> Texts;
  if (Synthetic) {
    Texts.push_back({"synthetic", {}, {SyntheticScript(4 << 20)}});
  } else {
    Texts.push_back({"common+Blizzard", {}, {Common, Blizzard}});
    for (const char* Name : CorpusMaps) {
      std::string Map;
      if (ReadFile(Corpus + "/maps/" + Name + ".j", Map))
        Texts.push_back({std::string(Name) + " after std", {Common, Blizzard}, {Map}});
    }
  }
  for (TText& Text : Texts) {
    for (const std::string& Part : Text.Parts) Text.Bytes += Part.size();
    Text.Diagnostics = DiagnosticsOf(Text);
  }
  return Texts;
}

// Shows the runs as usual and keeps the CPU seconds per iteration of each
// repetition, and the mean (all that arrives when only aggregates are shown).
class TCollector : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      if (R.error_occurred) continue;
      double Seconds = R.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(R.time_unit);
      if (R.run_type == Run::RT_Iteration)
        Repetitions[R.run_name.function_name].push_back(Seconds);
      else if (R.aggregate_name == "mean")
        Means[R.run_name.function_name] = Seconds;
    }
  }

  // MiB/s of Name over the mean time, or 0 when it did not run.
  double MiBPerSecond(const std::string& Name, size_t Bytes) const {
    double Mean = 0;
    if (auto It = Repetitions.find(Name); It != Repetitions.end()) {
      for (double S : It->second) Mean += S;
      Mean /= double(It->second.size());
    } else if (auto It = Means.find(Name); It != Means.end()) {
      Mean = It->second;
    }
    return Mean > 0 ? double(Bytes) / (1024.0 * 1024.0) / Mean : 0;
  }

 private:
  std::map<std::string, std::vector<double>> Repetitions;
  std::map<std::string, double> Means;
};

// A figure of the table, or "-" when its benchmark did not run.
std::string Cell(double Value, int Width) {
  char Text[32];
  if (Value > 0)
    std::snprintf(Text, sizeof Text, "%*.1f", Width, Value);
  else
    std::snprintf(Text, sizeof Text, "%*s", Width, "-");
  return Text;
}

void PrintTable(const std::vector<TText>& Texts, const TCollector& Collector) {
  std::printf("\n%-30s %8s %6s %11s %11s %11s %7s %7s %11s %11s\n", "text", "MiB", "diags",
              "bytes MiB/s", "scan MiB/s", "check MiB/s", "scan x", "check x", "after MiB/s",
              "index MiB/s");
  for (const TText& Text : Texts) {
    double Bytes = Collector.MiBPerSecond("bytes/" + Text.Name, Text.Bytes);
    double Scan = Collector.MiBPerSecond("scan/" + Text.Name, Text.Bytes);
    double Check = Collector.MiBPerSecond("check/" + Text.Name, Text.Bytes);
    double After = Collector.MiBPerSecond("after/" + Text.Name, Text.Bytes);
    double Indexed = Collector.MiBPerSecond("index/" + Text.Name, Text.Bytes);
    auto Ratio = [&](double Rate) { return Bytes > 0 && Rate > 0 ? Bytes / Rate : 0.0; };
    std::printf("%-30s %8.2f %6zu %s %s %s %s %s %s %s\n", Text.Name.c_str(),
                double(Text.Bytes) / (1024.0 * 1024.0), Text.Diagnostics, Cell(Bytes, 11).c_str(),
                Cell(Scan, 11).c_str(), Cell(Check, 11).c_str(), Cell(Ratio(Scan), 7).c_str(),
                Cell(Ratio(Check), 7).c_str(), Cell(After, 11).c_str(), Cell(Indexed, 11).c_str());
  }
  std::printf("\nMean CPU time per pass. \"x\": times slower than the byte scan of the same text.\n"
              "after, index: the map after the standard files checked once (TStandardScope),\n"
              "rolled back after each pass; index: with an index of names on.\n");
}

#ifdef TORVANE_BENCH_COMPARE
// Every nestharus set checked as one vJass program after the standard
// files, which are checked once, outside the timing.
void VJassSets(benchmark::State& State, bench::TVJassSets* Sets, const TText* Standard) {
  TStandardScope Scope;
  Scope.Init();
  for (const std::string& Part : Standard->Parts) Scope.AddStandard(Part.c_str())->Free();
  for (auto _ : State) benchmark::DoNotOptimize(bench::CheckVJassSets(Scope, *Sets));
  Scope.Free();
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Sets->Bytes));
}

// The vJass rate beside the plain JASS maps' rate after the standard files.
void PrintVJass(const std::vector<TText>& Texts, const bench::TVJassSets& Sets, const TCollector& Collector) {
  const double VJass = Collector.MiBPerSecond("vjass/nestharus", Sets.Bytes);
  double Seconds = 0;
  size_t Bytes = 0;
  for (const TText& Text : Texts) {
    const double Rate = Collector.MiBPerSecond("after/" + Text.Name, Text.Bytes);
    if (Text.Prelude.empty() || Rate <= 0) continue;
    Seconds += double(Text.Bytes) / (1024.0 * 1024.0) / Rate;
    Bytes += Text.Bytes;
  }
  const double Plain = Seconds > 0 ? double(Bytes) / (1024.0 * 1024.0) / Seconds : 0;
  std::printf("\nvJass: %zu nestharus sets, %.2f MiB, %zu errors: %s MiB/s, %.0f ms a pass; "
              "plain JASS maps after std: %s MiB/s; plain / vJass per byte: %s\n",
              Sets.Sets.size(), double(Sets.Bytes) / (1024.0 * 1024.0), Sets.Errors, Cell(VJass, 1).c_str(),
              VJass > 0 ? double(Sets.Bytes) / (1024.0 * 1024.0) / VJass * 1000 : 0.0, Cell(Plain, 1).c_str(),
              Cell(VJass > 0 ? Plain / VJass : 0, 1).c_str());
}
#endif

// The value of "--Name=VALUE" in Arg, or nullptr.
const char* Option(const char* Arg, const char* Name) {
  size_t Length = std::strlen(Name);
  return std::strncmp(Arg, Name, Length) == 0 && Arg[Length] == '=' ? Arg + Length + 1 : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::string Corpus = TORVANE_CORPUS;
  torvane::bench::TProcessOptions Processes;
  Processes.Check = TORVANE_CHECK;
  std::string BaselineBench;
  int Rounds = 5;
  int Kept = 1;
  for (int I = 1; I < argc; ++I) {
    if (const char* Value = Option(argv[I], "--corpus"))
      Corpus = Value;
    else if (const char* Value = Option(argv[I], "--inputs"))
      Processes.Inputs = Value;
    else if (const char* Value = Option(argv[I], "--check"))
      Processes.Check = Value;
    else if (const char* Value = Option(argv[I], "--baseline"))
      Processes.Baseline = Value;
    else if (const char* Value = Option(argv[I], "--runs"))
      Processes.Runs = std::max(1, std::atoi(Value));
    else if (const char* Value = Option(argv[I], "--baseline-bench"))
      BaselineBench = Value;
    else if (const char* Value = Option(argv[I], "--rounds"))
      Rounds = std::max(1, std::atoi(Value));
    else if (std::strcmp(argv[I], "--baseline-adversarial") == 0)
      Processes.BaselineAdversarial = true;
    else
      argv[Kept++] = argv[I];
  }
  argc = Kept;
  const std::vector<std::string> BenchmarkFlags(argv + 1, argv + argc);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  if (!Processes.Inputs.empty()) {
    Processes.Corpus = Corpus;
    torvane::bench::RunProcessBenchmarks(Processes);
    std::printf("\n");
  }

  if (!BaselineBench.empty()) {
#ifdef TORVANE_BENCH_COMPARE
    char Self[4096];
    const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (Length <= 0) return 1;
    Self[Length] = '\0';
    torvane::bench::TCompareOptions Compare{Self, BaselineBench, Corpus, BenchmarkFlags, Rounds};
    return torvane::bench::RunLibraryComparison(Compare) ? 0 : 1;
#else
    std::fprintf(stderr, "torvane-bench: --baseline-bench needs a build with nlohmann-json\n");
    return 1;
#endif
  }

  torvane::Init();
  bool Synthetic = false;
  std::vector<TText> Texts = LoadTexts(Corpus, Synthetic);
  benchmark::AddCustomContext("texts", Synthetic ? "synthetic (corpus not found)" : Corpus);
  for (const TText& Text : Texts) {
    benchmark::RegisterBenchmark(("bytes/" + Text.Name).c_str(), ByteScan, &Text)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("scan/" + Text.Name).c_str(), ScanOnly, &Text)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("check/" + Text.Name).c_str(), FullCheck, &Text)
        ->Unit(benchmark::kMillisecond);
    if (Text.Prelude.empty()) continue;
    benchmark::RegisterBenchmark(("after/" + Text.Name).c_str(), CheckAfterStandard, &Text, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("index/" + Text.Name).c_str(), CheckAfterStandard, &Text, true)
        ->Unit(benchmark::kMillisecond);
  }

#ifdef TORVANE_BENCH_COMPARE
  bench::TVJassSets Sets;
  if (!Synthetic) {
    Sets = bench::LoadVJassSets(TORVANE_NESTHARUS_SETS, Corpus);
    if (!Sets.Sets.empty()) {
      TStandardScope Scope;
      Scope.Init();
      for (const std::string& Part : Texts.front().Parts) Scope.AddStandard(Part.c_str())->Free();
      Sets.Errors = bench::CheckVJassSets(Scope, Sets);  // also reads the imports once
      Scope.Free();
      benchmark::RegisterBenchmark("vjass/nestharus", VJassSets, &Sets, &Texts.front())
          ->Unit(benchmark::kMillisecond);
    }
  }
#endif
  TCollector Collector(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                             : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&Collector);
  PrintTable(Texts, Collector);
#ifdef TORVANE_BENCH_COMPARE
  if (!Sets.Sets.empty()) PrintVJass(Texts, Sets, Collector);
#endif
  benchmark::Shutdown();
  return 0;
}
