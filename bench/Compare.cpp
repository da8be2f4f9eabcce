/*
 * Runs another build's benchmark program and this build's in turn, round after round, and prints
 * their figures side by side. Both write their JSON to one temporary file, which RunInto reads
 * back into a TRun before the next run overwrites it. The table is made only after the last round,
 * from medians over each build's runs. A single failed run ends the comparison without a table.
 */
#include "Compare.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "Processes.h"

namespace torvane::bench {

namespace {

// One run of a build: CPU seconds per pass and bytes per CPU second, by benchmark name.
struct TRun {
  // Keyed by the full name, such as "scan/synthetic", so one text has an entry for each kind of
  // benchmark.
  std::map<std::string, double> Seconds, Rates;
};

// The runs of one build, and its texts in the order it ran them.
struct TFigures {
  std::vector<std::string> Texts;
  std::vector<TRun> Runs;
};

double SecondsPer(const std::string& Unit) {
  if (Unit == "ns") return 1e-9;
  if (Unit == "us") return 1e-6;
  if (Unit == "ms") return 1e-3;
  // Any unit not listed above counts as seconds.
  return 1;
}

bool RunInto(const std::string& Program, const TCompareOptions& Options, const std::string& Out,
             TFigures& Figures) {
  std::vector<std::string> Args{"--corpus=" + Options.Corpus, "--benchmark_out=" + Out,
                                "--benchmark_out_format=json"};
  Args.insert(Args.end(), Options.BenchmarkFlags.begin(), Options.BenchmarkFlags.end());
  if (RunQuietly(Program, Args) != 0) return false;
  std::ifstream In(Out);
  // With exceptions off, an empty or malformed file gives a discarded value, which the next line
  // turns into a failed run.
  const nlohmann::json Json = nlohmann::json::parse(In, nullptr, false);
  if (Json.is_discarded() || !Json.contains("benchmarks")) return false;
  // Added only once the report has parsed, so a run that failed earlier leaves no empty entry.
  TRun& Run = Figures.Runs.emplace_back();
  for (const nlohmann::json& Benchmark : Json["benchmarks"]) {
    // Aggregates such as the mean carry the same run name as the repetitions, and would overwrite
    // their figures.
    if (Benchmark.value("run_type", "iteration") != "iteration") continue;
    const std::string Name = Benchmark.value("run_name", Benchmark.value("name", ""));
    // The time comes in the benchmark's own unit: 250 with "ms" becomes 0.25 seconds.
    Run.Seconds[Name] = Benchmark.value("cpu_time", 0.0) * SecondsPer(Benchmark.value("time_unit", "ns"));
    Run.Rates[Name] = Benchmark.value("bytes_per_second", 0.0);
    // The part after the first slash: "bytes/synthetic" gives "synthetic". A name without a slash
    // stays whole, since npos + 1 is 0.
    const std::string Text = Name.substr(Name.find('/') + 1);
    // Every text has a byte scan, so those names alone list the texts; the search keeps later
    // rounds from adding them again.
    if (Name.rfind("bytes/", 0) == 0 &&
        std::find(Figures.Texts.begin(), Figures.Texts.end(), Text) == Figures.Texts.end())
      Figures.Texts.push_back(Text);
  }
  return true;
}

// The median over the runs of Figure(Run), leaving out runs where it is 0
// (a benchmark that did not run).
template <typename TFigure>
double MedianOver(const TFigures& Figures, TFigure Figure) {
  std::vector<double> Values;
  for (const TRun& Run : Figures.Runs)
    if (const double Value = Figure(Run); Value > 0) Values.push_back(Value);
  return Median(Values);
}

double Find(const std::map<std::string, double>& Figures, const std::string& Name) {
  auto It = Figures.find(Name);
  // The 0 for an unknown name is what MedianOver leaves out.
  return It == Figures.end() ? 0 : It->second;
}

// "before -> after", or "-" for a figure a build did not produce.
std::string Pair(double Before, double After, int Width) {
  auto One = [](double Value) {
    char Text[16];
    if (Value > 0)
      std::snprintf(Text, sizeof Text, "%.1f", Value);
    else
      std::snprintf(Text, sizeof Text, "-");
    return std::string(Text);
  };
  char Text[48];
  // Pads on the left to the column's width: 2.5 and 0 at width 14 give "2.5 -> -" after six
  // spaces.
  std::snprintf(Text, sizeof Text, "%*s", Width, (One(Before) + " -> " + One(After)).c_str());
  return Text;
}

}  // namespace

bool RunLibraryComparison(const TCompareOptions& Options) {
  char Out[] = "/tmp/torvane-bench-XXXXXX";
  // Fills in the X's in place, so Out must be a writable array. Only the name is needed, as the
  // children open the file themselves, hence the close below.
  const int Fd = mkstemp(Out);
  if (Fd < 0) return false;
  close(Fd);
  TFigures Before, After;
  bool Ran = true;
  for (int Round = 0; Ran && Round < Options.Rounds; ++Round) {
    std::printf("library benchmark, round %d of %d ...\n", Round + 1, Options.Rounds);
    // Brings the progress line out before the long child runs, even when stdout is a buffered
    // pipe.
    std::fflush(stdout);
    // The other build goes first; if it fails, this build is not started and the loop ends.
    Ran = RunInto(Options.Baseline, Options, Out, Before) && RunInto(Options.Program, Options, Out, After);
  }
  unlink(Out);
  if (!Ran) {
    std::printf("A run of the library benchmark failed (%s or %s).\n", Options.Baseline.c_str(),
                Options.Program.c_str());
    return false;
  }

  std::printf("\nlibrary, before -> after: medians of %d runs of each build, taking turns\n",
              Options.Rounds);
  std::printf("%-30s %14s %14s %18s %18s %18s\n", "text", "scan x", "check x", "check MiB/s",
              "after MiB/s", "index MiB/s");
  constexpr double MiB = 1 << 20;
  // This build's texts set the rows, so a text that only the other build ran is not shown.
  for (const std::string& Text : After.Texts) {
    // Each run's own ratio: the byte scan and the other benchmark ran in one
    // process, minutes apart at most, so a slower stretch of the machine
    // falls on both.
    auto Times = [&](const TFigures& F, const std::string& Kind) {
      return MedianOver(F, [&](const TRun& Run) {
        const double Bytes = Find(Run.Seconds, "bytes/" + Text);
        // A scan of 5 ms against a byte scan of 2 ms gives 2.5. Without a byte scan the 0 drops
        // this run from the median and avoids a division by zero.
        return Bytes > 0 ? Find(Run.Seconds, Kind + Text) / Bytes : 0;
      });
    };
    auto Rate = [&](const TFigures& F, const std::string& Kind) {
      return MedianOver(F, [&](const TRun& Run) { return Find(Run.Rates, Kind + Text) / MiB; });
    };
    std::printf("%-30s %s %s %s %s %s\n", Text.c_str(),
                Pair(Times(Before, "scan/"), Times(After, "scan/"), 14).c_str(),
                Pair(Times(Before, "check/"), Times(After, "check/"), 14).c_str(),
                Pair(Rate(Before, "check/"), Rate(After, "check/"), 18).c_str(),
                Pair(Rate(Before, "after/"), Rate(After, "after/"), 18).c_str(),
                Pair(Rate(Before, "index/"), Rate(After, "index/"), 18).c_str());
  }
  std::printf("\nCPU time per pass. \"x\": times slower than the byte scan of the same text, each\n"
              "build against its own byte scan. before: %s\n", Options.Baseline.c_str());
  return true;
}

}  // namespace torvane::bench
