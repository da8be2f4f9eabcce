// The diagnostics of checked files as a SARIF 2.1.0 log, the format that
// code-scanning services read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LineTable.h"
#include "Output.h"
#include "Scanner.h"

namespace torvane::cli {

// One run of the tool "torvane", written as the files are checked. A
// child's diagnostics, and those of its own children, are located at the
// directive in the file's text that leads to them, but those of a vJass
// check's imported files and macro expansions, which are located in the
// file that holds their text. The rules (one per kind of diagnostic that
// occurred, with the kind's usual level) follow the results, at the end, and
// so do the notifications: the files that could not be read, and the
// notices. Each result has the level of its own diagnostic. Columns count
// the characters of a text read as UTF-8, each byte outside well-formed
// UTF-8 one character.
class TSarifWriter final : public TReportWriter {
 public:
  // Paths are made relative to WorkingDirectory when they lie below it.
  TSarifWriter(TSink& Sink, std::string Version, std::string WorkingDirectory);

  void BeginReport() override;
  void Inside(const std::string& Archive, const std::string& Entry) override;
  void BeginFile(const std::string& Path, const char* Text) override;
  void Error(const TReportedError& Error) override;
  void BeginChild(const TReportedChild& Child) override;
  void EndChild() override;
  void EndFile() override {}
  // A notification of the run's invocation, which did not succeed.
  void Unreadable(const std::string& Path, const std::string& Reason) override;
  // A notification of level "note".
  void Notice(const std::string& Path, const std::string& Message) override;
  void ProgramEntry(const std::string& Archive, const std::string& Entry) override;
  void EndReport() override;

 private:
  // Where a result is: a file's URI and, for a file inside a map archive,
  // its artifact, an artifact nested in the archive's.
  struct TLocation {
    std::string Uri;
    bool Relative = false;
    int Artifact = -1;
  };
  TLocation LocationOf(const std::string& Path) const;
  // The artifact of Entry inside Archive, made the first time.
  TLocation EntryLocation(const std::string& Archive, const std::string& Entry);
  void AddResult(TErrorType Kind, TSeverity Severity, const std::string& Message, bool Utf8,
                 const TLocation& Location, const TCharacterSpan& Span, uint64_t Offset, uint64_t Length);
  void AddResult(TErrorType Kind, TSeverity Severity, const std::string& Message, uint64_t Offset,
                 uint64_t Length);
  void AddNotification(const char* Level, const std::string& Path, const std::string& Message);

  std::string FVersion, FWorkingDirectory;
  TLocation FLocation;                 // the file's
  std::string FArchive, FEntry;        // of the next file, from Inside
  std::vector<std::string> FArtifacts; // each artifact's JSON
  std::vector<std::pair<std::string, int>> FArchives;  // each archive's URI and artifact
  std::vector<std::pair<std::string, TLocation>> FEntries;  // each "ARCHIVE:ENTRY" and its place
  const char* FFile = nullptr;  // the file's text, until its lines are found at its first result
  std::string_view FText;       // then the same
  TLineTable FLines;
  TColumnCursor FCursor;
  std::vector<std::string> FChildNames;  // of the open children, innermost last
  uint64_t FDirectiveOffset = 0, FDirectiveLength = 0;  // of the root's child being written
  std::vector<TErrorType> FRules;     // in the order of their first use
  int FRuleIndex[ErrorTypeCount];
  std::vector<std::string> FNotifications;  // each one's JSON
  bool FFailed = false;                     // a file could not be read
  bool FAnyResult = false;
  std::string FItem;
};

// The artifact URI of Path: relative (and Relative set) below
// WorkingDirectory, else an absolute file: URI; bytes outside the
// unreserved set and "/" are %-escaped.
std::string ArtifactUri(const std::string& Path, const std::string& WorkingDirectory,
                        bool& Relative);

}  // namespace torvane::cli
