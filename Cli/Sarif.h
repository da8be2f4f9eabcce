// The diagnostics of checked files as a SARIF 2.1.0 log, the format that
// code-scanning services read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Output.h"
#include "Scanner.h"

namespace torvane::cli {

// One run of the tool "torvane". Files are added one at a time, while their
// trees and the global scope are alive; the rules (one per kind of diagnostic
// that occurred) are written after the results, at the end.
class TSarifLog {
 public:
  // Paths are made relative to WorkingDirectory when they lie below it.
  TSarifLog(std::string Version, std::string WorkingDirectory);

  void Begin(std::string& Out);
  void AddFile(std::string& Out, const std::string& Path, const TDocumentInfo* Root);
  void End(std::string& Out);

 private:
  struct TArtifact {
    std::string Uri;
    bool Relative = false;
    std::vector<uint64_t> LineStarts;  // byte offsets; LF, CR and CR LF end a line
  };
  void AddResult(std::string& Out, TErrorType Kind, const std::string& Message,
                 const TArtifact& File, uint64_t Offset, uint64_t Length);
  void AddChild(std::string& Out, const TDocumentInfo* Child, uint64_t Offset, uint64_t Length,
                const TArtifact& File);

  std::string FVersion, FWorkingDirectory;
  std::vector<TErrorType> FRules;  // in the order of their first use
  int FRuleIndex[ErrorTypeCount];
  bool FAnyResult = false;
};

// The whole log of Files, for callers that keep every file until the end.
void WriteSarif(std::string& Out, const std::vector<TCheckedFile>& Files,
                const std::string& Version, const std::string& WorkingDirectory);

// The artifact URI of Path: relative (and Relative set) below
// WorkingDirectory, else an absolute file: URI; bytes outside the
// unreserved set and "/" are %-escaped.
std::string ArtifactUri(const std::string& Path, const std::string& WorkingDirectory,
                        bool& Relative);

}  // namespace torvane::cli
