// Writing the diagnostics of checked documents as text or JSON. The report is
// written record by record as each file is checked, so the memory it takes
// does not grow with its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "JsonString.h"
#include "Scanner.h"

namespace torvane::cli {

// Where the report goes.
class TSink {
 public:
  virtual ~TSink() = default;
  virtual void Write(std::string_view Bytes) = 0;
};

class TFileSink final : public TSink {
 public:
  explicit TFileSink(std::FILE* File) : FFile(File) {}
  void Write(std::string_view Bytes) override;
  // The error number of the first failed write, or 0.
  int Error() const { return FError; }

 private:
  std::FILE* FFile;
  int FError = 0;
};

class TStringSink final : public TSink {
 public:
  void Write(std::string_view Bytes) override { Text.append(Bytes); }
  std::string Text;
};

struct TCheckedFile {
  std::string Path;
  TDocumentInfo* Root;
};

// Where a diagnostic is, in lines and columns from 1 that count characters
// as a reader of UTF-8 does (each byte outside well-formed UTF-8 one).
struct TCharacterSpan {
  uint64_t StartLine = 0, StartColumn = 0, EndLine = 0, EndColumn = 0;
};

// A diagnostic as the reports show it, in the text of the document that
// holds it. Line and Column count from 1, Column in bytes.
struct TReportedError {
  TErrorType Kind = eiInvalidChars;
  TSeverity Severity = svError;
  uint64_t Line = 0;
  int64_t Column = 0;
  int64_t Offset = 0;
  uint32_t Length = 0;
  std::string Message;
  // Empty, or the file whose text the position is in: a vJass check's
  // imported file, or the file that defines the macro an expansion came from.
  std::string Path;
  // With a Path, the same place in characters, and whether that file is
  // read as UTF-8: the message quotes its text.
  TCharacterSpan Characters;
  bool Utf8Text = false;
};

// A child document as the reports show it: its name and its directive's
// place in its owner's text.
struct TReportedChild {
  std::string Name;
  uint64_t Line = 0;
  int64_t Column = 0;
  int64_t Offset = 0;
  int64_t Length = 0;
};

// Whether each text a document's diagnostics quote is read as UTF-8, found
// once for each.
class TTextEncodings {
 public:
  bool Utf8(const char* Text);

 private:
  std::vector<std::pair<const char*, bool>> FKnown;
};

// The plain records of E, which Document holds, and of a child.
TReportedError Reported(const TDocumentInfo* Document, const TErrorInfo* E, TTextEncodings& Encodings);
TReportedChild Reported(const TDocumentInfo* Child);

// One output format, fed the records of each file in the order of the
// report: a document's own records, then its children in the order their
// directives appear, each with its own records and children.
class TReportWriter {
 public:
  explicit TReportWriter(TSink& Sink) : FSink(Sink) {}
  virtual ~TReportWriter() = default;

  virtual void BeginReport() {}
  // The next file is Entry inside the map archive Archive; its path is
  // "Archive:Entry".
  virtual void Inside(const std::string& Archive, const std::string& Entry) {
    (void)Archive;
    (void)Entry;
  }
  // Text is the file's NUL-terminated text, which stays alive until EndFile.
  virtual void BeginFile(const std::string& Path, const char* Text) = 0;
  // The file Path could not be read or checked, for Reason (the system's
  // words, in UTF-8); it has no records. Between files.
  virtual void Unreadable(const std::string& Path, const std::string& Reason) {
    (void)Path;
    (void)Reason;
  }
  // What the run tells about the file Path beside its diagnostics (a map
  // archive checked by its script for want of triggers, a folder the
  // project's search left out), which standard error tells too. Between
  // files.
  virtual void Notice(const std::string& Path, const std::string& Message) {
    (void)Path;
    (void)Message;
  }
  // Entry inside the map archive Archive is a file of the program whose
  // files are written next: records of its other files may point into it.
  virtual void ProgramEntry(const std::string& Archive, const std::string& Entry) {
    (void)Archive;
    (void)Entry;
  }
  virtual void Error(const TReportedError& Error) = 0;
  virtual void BeginChild(const TReportedChild& Child) = 0;
  virtual void EndChild() = 0;
  virtual void EndFile() = 0;
  virtual void EndReport() {}

 protected:
  // The text of the file being written, which its messages quote.
  void SetFileText(const char* Text);
  // Whether the file is read as UTF-8; found when first asked for.
  bool Utf8File();
  // Bytes of the file's text (a message quoting it) as a JSON string, in
  // the characters the file's bytes stand for.
  void AppendScriptString(std::string& Out, std::string_view Bytes);
  // The same for a terminal.
  void AppendScriptTerminalText(std::string& Out, std::string_view Bytes);
  // Whether E's message quotes a text read as UTF-8: the file's, or that of
  // the file E's Path names.
  bool Utf8Message(const TReportedError& E) { return E.Path.empty() ? Utf8File() : E.Utf8Text; }
  static void AppendScriptString(std::string& Out, std::string_view Bytes, bool Utf8);
  static void AppendScriptTerminalText(std::string& Out, std::string_view Bytes, bool Utf8);

  TSink& FSink;

 private:
  const char* FFileText = nullptr;
  int FUtf8 = -1;  // unknown until asked
};

// PATH:LINE:COLUMN: error: MESSAGE ("warning:" for a warning), one line per
// record. A child's records carry the position of the directive in the
// root's text that leads to it, then "in NAME at LINE:COLUMN: " inside the
// child's own text; a record with a Path of its own is written at its place
// in that file, after "in NAME: " for a child that is not that file.
class TTextWriter final : public TReportWriter {
 public:
  using TReportWriter::TReportWriter;
  void BeginFile(const std::string& Path, const char* Text) override;
  void Error(const TReportedError& Error) override;
  void BeginChild(const TReportedChild& Child) override;
  void EndChild() override;
  void EndFile() override {}

 private:
  std::string FPath;                      // escaped for the terminal
  std::string FChildPrefix;               // of the root's child being written
  std::vector<std::string> FChildNames;   // of the open children, innermost last
  std::string FPrefix;                    // "in NAME at L:C: " of the record being written
  std::string FLine;
};

// {"files": [{"path", "errors", "children"}, ...]} with a final line break;
// each record of "errors" has its "kind" and "severity"; a file that could
// not be read has an "error" too, the reason. The notices, when there are
// any, follow the files: "notices": [{"path", "message"}, ...]. Paths are
// written as UTF-8 (AppendJsonName), script text as Latin-1.
class TJsonWriter final : public TReportWriter {
 public:
  using TReportWriter::TReportWriter;
  void BeginReport() override;
  void BeginFile(const std::string& Path, const char* Text) override;
  void Unreadable(const std::string& Path, const std::string& Reason) override;
  void Notice(const std::string& Path, const std::string& Message) override;
  void Error(const TReportedError& Error) override;
  void BeginChild(const TReportedChild& Child) override;
  void EndChild() override;
  void EndFile() override;
  void EndReport() override;

 private:
  std::string FNotices;  // the items of "notices"
  struct TLevel {
    bool AnyError = false;
    bool AnyChild = false;
  };
  // FItem: the next file's item up to its path.
  void StartFile(const std::string& Path);
  std::vector<TLevel> FLevels;  // the file's root, then the open children
  bool FAnyFile = false;
  std::string FItem;
};

// Passes everything on to Writer, counting the records, and leaves the
// warnings out with HideWarnings. It forwards every call of TReportWriter.
class TTally final : public TReportWriter {
 public:
  TTally(TReportWriter& Writer, bool HideWarnings);
  void BeginReport() override { FWriter.BeginReport(); }
  void Inside(const std::string& Archive, const std::string& Entry) override {
    FWriter.Inside(Archive, Entry);
  }
  void BeginFile(const std::string& Path, const char* Text) override { FWriter.BeginFile(Path, Text); }
  void Unreadable(const std::string& Path, const std::string& Reason) override {
    FWriter.Unreadable(Path, Reason);
  }
  void Notice(const std::string& Path, const std::string& Message) override { FWriter.Notice(Path, Message); }
  void ProgramEntry(const std::string& Archive, const std::string& Entry) override {
    FWriter.ProgramEntry(Archive, Entry);
  }
  void Error(const TReportedError& Error) override;
  void BeginChild(const TReportedChild& Child) override { FWriter.BeginChild(Child); }
  void EndChild() override { FWriter.EndChild(); }
  void EndFile() override { FWriter.EndFile(); }
  void EndReport() override { FWriter.EndReport(); }

  size_t Errors = 0, Warnings = 0;  // of the records passed on

 private:
  TReportWriter& FWriter;
  bool FHideWarnings;
};

// The records of Document's own list, and its children with their subtrees.
void WriteErrors(TReportWriter& Writer, const TDocumentInfo* Document);
void WriteChildren(TReportWriter& Writer, const TDocumentInfo* Document);
// The whole report of a checked file.
void WriteFile(TReportWriter& Writer, const TCheckedFile& File);

// 8-bit script text for a terminal: control bytes (0x00 to 0x1F, 0x7F, 0x80 to
// 0x9F) as \xNN, bytes 0xA0 to 0xFF as their Latin-1 characters in UTF-8.
void AppendTerminalText(std::string& Out, std::string_view Text);

// A file name for a terminal: control bytes as \xNN, where a character of
// U+0080 to U+009F written in UTF-8 counts as control bytes too; everything
// else as it is.
std::string TerminalName(std::string_view Name);

// "N errors in M files", or "N errors and W warnings in M files" when there
// are warnings; singular where a count is 1.
std::string Summary(size_t Errors, size_t Warnings, size_t Files);
// "N errors", or "N errors and W warnings".
std::string Counted(size_t Errors, size_t Warnings);

}  // namespace torvane::cli
