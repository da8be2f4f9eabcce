// A report put aside: what a report writer is fed, kept in a spool and fed
// to another writer later, in the same order.
#pragma once

#include <cstddef>
#include <string>

#include "Output.h"
#include "Spool.h"

namespace torvane::cli {

class TRecordedReport final : public TReportWriter {
 public:
  TRecordedReport() : TReportWriter(FSpool) {}

  // Between files.
  void Inside(const std::string& Archive, const std::string& Entry) override;
  void Unreadable(const std::string& Path, const std::string& Reason) override;
  void Notice(const std::string& Path, const std::string& Message) override;
  void ProgramEntry(const std::string& Archive, const std::string& Entry) override;
  // Text must stay alive until Replay: the writer fed then may read it.
  void BeginFile(const std::string& Path, const char* Text) override;
  void Error(const TReportedError& Error) override;
  void BeginChild(const TReportedChild& Child) override;
  void EndChild() override;
  void EndFile() override;

  // Feeds Writer everything recorded since the last Clear. Returns the error
  // number of a spool that could not be read back whole, or 0; what could not
  // be read is left out, and the files and children begun are ended.
  int Replay(TReportWriter& Writer);
  void Clear();
  // The records recorded (Error calls).
  size_t Records() const { return FRecords; }

 private:
  TSpool FSpool;
  size_t FRecords = 0;
};

}  // namespace torvane::cli
