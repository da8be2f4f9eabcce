// The diagnostics of checked files as a SARIF 2.1.0 log, the format that
// code-scanning services read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Output.h"
#include "Scanner.h"

namespace torvane::cli {

// One run of the tool "torvane", written as the files are checked. A
// child's diagnostics, and those of its own children, are located at the
// directive in the file's text that leads to them; the rules (one per kind of
// diagnostic that occurred) follow the results, at the end.
class TSarifWriter final : public TReportWriter {
 public:
  // Paths are made relative to WorkingDirectory when they lie below it.
  TSarifWriter(TSink& Sink, std::string Version, std::string WorkingDirectory);

  void BeginReport() override;
  void BeginFile(const std::string& Path) override;
  void Error(const TDocumentInfo* Document, const TErrorInfo* Error) override;
  void BeginChild(const TDocumentInfo* Child) override;
  void EndChild() override;
  void EndFile() override {}
  void EndReport() override;

 private:
  void AddResult(TErrorType Kind, const std::string& Message, uint64_t Offset, uint64_t Length);
  // Line starts of the file's text, taken from the first document that shows it.
  void SeeRoot(const TDocumentInfo* Root);

  std::string FVersion, FWorkingDirectory;
  std::string FUri;
  bool FRelative = false;
  const TDocumentInfo* FRoot = nullptr;
  std::vector<uint64_t> FLineStarts;  // byte offsets; LF, CR and CR LF end a line
  int FDepth = 0;                     // 0 in the file's root
  uint64_t FDirectiveOffset = 0, FDirectiveLength = 0;  // of the root's child being written
  std::vector<TErrorType> FRules;     // in the order of their first use
  int FRuleIndex[ErrorTypeCount];
  bool FAnyResult = false;
  std::string FItem;
};

// The artifact URI of Path: relative (and Relative set) below
// WorkingDirectory, else an absolute file: URI; bytes outside the
// unreserved set and "/" are %-escaped.
std::string ArtifactUri(const std::string& Path, const std::string& WorkingDirectory,
                        bool& Relative);

}  // namespace torvane::cli
