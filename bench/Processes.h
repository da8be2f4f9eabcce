// Whole torvane-check processes over the generated inputs of make-inputs.py:
// the large script of real map code, the scaling series and the adversarial
// series of names with one byte sum.
#pragma once

#include <string>
#include <vector>

namespace torvane::bench {

struct TProcessOptions {
  std::string Check;     // the torvane-check to measure
  std::string Baseline;  // another torvane-check measured beside it, or empty
  std::string Corpus;    // for std/common.j and std/Blizzard.j
  std::string Inputs;    // the folder make-inputs.py wrote
  int Runs = 5;          // of each process; the medians are shown
  bool BaselineAdversarial = false;  // the adversarial series for Baseline too
};

// The median of Values, or 0 for none.
double Median(std::vector<double> Values);

// Runs Program with Args, its output thrown away. Returns its exit status, or
// -1 when it could not be started.
int RunQuietly(const std::string& Program, const std::vector<std::string>& Args);

// Prints the three tables. Returns false when the inputs are missing. Call it
// before the process holds much memory: a spawned child's peak resident size
// starts from its parent's.
bool RunProcessBenchmarks(const TProcessOptions& Options);

}  // namespace torvane::bench
