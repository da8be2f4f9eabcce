// The library benchmarks of two builds side by side: each build's
// torvane-bench runs as a child in turn, and its figures are read back from
// the JSON that Google Benchmark writes.
#pragma once

#include <string>
#include <vector>

namespace torvane::bench {

struct TCompareOptions {
  std::string Program;   // this build's torvane-bench
  std::string Baseline;  // another build's torvane-bench
  std::string Corpus;
  std::vector<std::string> BenchmarkFlags;  // passed on to both
  int Rounds = 5;  // each build runs this many times, the builds taking turns
};

// Prints, for each text, the scan and the check as multiples of the byte scan
// and the check's throughput, before and after. Returns false when a run of
// either build failed.
bool RunLibraryComparison(const TCompareOptions& Options);

}  // namespace torvane::bench
