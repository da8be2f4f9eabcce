// The vJass check over the nestharus sets: each set checked as one program
// after the standard files, the way torvane-check --dialect=vjass does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "StandardScope.h"

namespace torvane::bench {

struct TVJassSet {
  std::string Name;
  std::vector<std::string> Paths;  // as given to the check
  std::vector<std::string> Texts;
  std::vector<std::string> ImportPaths;
};

struct TVJassSets {
  std::vector<TVJassSet> Sets;
  std::map<std::string, std::string> Imported;  // read once, by path
  size_t Bytes = 0;                            // of the files and of what they import
  size_t Errors = 0;                           // found by one pass
};

// The sets of the manifest, their files read from Corpus; empty when either
// is missing.
TVJassSets LoadVJassSets(const std::string& Manifest, const std::string& Corpus);
// Checks every set once after the standard files in Standard; the number of
// errors found.
size_t CheckVJassSets(const TStandardScope& Standard, TVJassSets& Sets);

}  // namespace torvane::bench
