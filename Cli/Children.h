// The reports of child documents, written as the check finishes each child
// rather than kept in the tree until the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Output.h"
#include "Scanner.h"
#include "Recording.h"

namespace torvane::cli {

// While attached, receives the root's children from the library as it
// finishes them (ChildFinished), writes each one's records to a spool and
// frees it: a script full of directives keeps in memory one small entry per
// child with errors, not the child's records. WriteFile then writes the
// file's report exactly as the whole tree would give it.
class TChildReports {
 public:
  TChildReports() = default;
  ~TChildReports() { Detach(); }
  TChildReports(const TChildReports&) = delete;
  TChildReports& operator=(const TChildReports&) = delete;

  // Makes this object the receiver of the children that checks on the
  // calling thread finish; one at a time, until Detach on that thread.
  void Attach();
  void Detach();
  // Takes Child, a child of the root out of its tree, and frees it.
  void Take(TDocumentInfo* Child);
  // The records taken: the children's, and the marker of each child with errors.
  size_t CountErrors() const { return FMarkers.size() + FRecorder.Records(); }
  // Writes the report of File, whose root gave its children to this object:
  // the root's own records, the marker of each child with errors (the newest
  // first), then the children. Returns the error number of a spool that
  // could not be read back, or 0.
  int WriteFile(TReportWriter& Writer, const TCheckedFile& File);
  // Forgets the children taken, to start on the next file.
  void Clear();

 private:
  // The eiChildErrors record of a child, in its owner's text.
  struct TMarker {
    uint32_t Line, Column, Offset, Length;
    uint32_t Message;  // in FMessages
    TSeverity Severity;
  };

  std::vector<TMarker> FMarkers;
  std::vector<std::string> FMessages;  // of the markers, each once in a row
  TRecordedReport FRecorder;  // the children's records
};

}  // namespace torvane::cli
