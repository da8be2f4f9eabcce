// The check of an open document: after the standard files, whose analysis
// is made once and shared by every document checked after the same ones,
// with the index of names of both. Each document keeps its declarations, so
// that a change inside one function's body is checked by that body alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Index.h"
#include "RenameCheck.h"
#include "StandardScope.h"
#include "Text.h"

namespace torvane::lsp {

// A diagnostic of the checked document, as byte offsets into its text. A
// child document's diagnostic lies on the directive that opened the child,
// and its message tells where it is inside the child.
struct TFoundProblem {
  size_t Offset;
  size_t Length;
  std::string Kind;     // the TErrorType name
  std::string Message;  // bytes as the checker renders them
  TSeverity Severity = svError;
};

// The diagnostics of a check as far as they are kept: the first ones in
// the order torvane-check reports them, and of the rest how many there
// were and where the first of them lies. A cascade of a few mistakes can
// make hundreds of thousands, which no one reads.
struct TFoundProblems {
  std::vector<TFoundProblem> Kept;
  size_t More = 0;
  size_t MoreOffset = 0, MoreLength = 0;

  // Leaves the first Most (all when Most is 0), counting the rest.
  void Cut(size_t Most);
};

// A problem that is not one of the checker's diagnostics: a NUL byte in the
// text, or a standard file that cannot be read or has diagnostics of its own.
struct TNotice {
  size_t Offset = 0;
  size_t Length = 0;
  bool Error = true;  // else a warning
  std::string Message;

  bool operator==(const TNotice&) const = default;
};

// A standard file as read for a check.
struct TStandardSource {
  std::string Path;
  std::shared_ptr<const std::string> Bytes;  // nullptr when it cannot be read
  std::string Problem;                       // then why

  bool operator==(const TStandardSource&) const = default;
};

// The standard files as one check of them saw them: those that could be
// read, with their texts (numbered as in Index) and their positions, their
// scope and their index; and the notices of all of them, which tell their
// own diagnostics. Only read once made: documents are checked after it on
// any number of threads at once, each in a scope of its own that goes on
// from Scope (a rename's check of a text after them too, TStandardScope::CheckAfter).
struct TStandardAnalysis {
  std::vector<TStandardSource> Given;    // as the check was asked for
  TLineBreaks LineBreaks = TLineBreaks::Any;  // of Texts
  std::vector<TStandardSource> Sources;  // those read, in checking order
  std::vector<TDocumentText> Texts;      // the same bytes, for positions
  std::vector<TNotice> Notices;  // on line 1 of each document checked after them
  TStandardScope Scope;
  TIndex Index;

  TStandardAnalysis() { Scope.Init(); }
  ~TStandardAnalysis();
  TStandardAnalysis(const TStandardAnalysis&) = delete;
  TStandardAnalysis& operator=(const TStandardAnalysis&) = delete;
};

// Checks the standard files Given; positions in them count lines by LineBreaks.
std::shared_ptr<const TStandardAnalysis> AnalyseStandard(const std::vector<TStandardSource>& Given,
                                                         TLineBreaks LineBreaks);

// What a check of an open document is given: the text of one version.
struct TCheckJob {
  uint64_t Asked = 0;  // counts the checks asked for: a later one reads newer standard files
  std::string Uri;
  int64_t Version = 0;
  uint64_t Opening = 0;  // which opening of the URI
  uint64_t Edits = 0;    // the document's changes applied to Text
  // With the line breaks the client counts. Shared by the checks of one
  // version, and by their analyses: its lines are indexed by the first
  // check of it, on the thread that checks it, before any other reads them.
  std::shared_ptr<const TDocumentText> Text;
  // The standard files it is checked after: all of them, or for a standard
  // file itself those before it.
  std::vector<TStandardSource> Standard;
  // What to tell when the standard files were not found, if the document
  // then has undeclared names; empty when they were.
  std::string MissingStandard;
  size_t MostProblems = 0;  // of the diagnostics, those kept; 0: all
  TPositionEncoding Encoding = TPositionEncoding::Utf16;  // of the client's positions
};

// A file of a checked vJass program as the check read it: an open
// document's text as the check was asked of it, or the file's bytes.
struct TProgramText {
  std::string Path;  // absolute
  std::string Uri;
  std::shared_ptr<const TDocumentText> Text;
  bool Open = false;
  bool Imported = false;  // read for an "//! import", not one of the program's files
};

// The files of a checked vJass program, which its index numbers from
// FirstText on (after the standard files' texts) in the order of Files:
// each program file followed by the files it imports.
struct TProgramTexts {
  uint32_t FirstText = 0;
  std::vector<TProgramText> Files;

  // The file that is the indexed text Text, or nullptr (a standard file).
  const TProgramText* Find(uint32_t Text) const {
    return Text >= FirstText && Text - FirstText < Files.size() ? &Files[Text - FirstText] : nullptr;
  }
  // The indexed text of the file with that URI, or NoText.
  uint32_t TextOf(const std::string& Uri) const {
    for (size_t I = 0; I < Files.size(); ++I)
      if (Files[I].Uri == Uri) return FirstText + uint32_t(I);
    return NoText;
  }
};

// A completed check: the text it checked, its diagnostics and the index of
// the standard files and it, in which the document is the last text. A check
// that failed (an exception cut it short) has only its text, Failure and
// the notice that tells it.
struct TAnalysis {
  uint64_t Asked = 0;
  std::string Uri;
  int64_t Version = 0;
  uint64_t Opening = 0;
  uint64_t Edits = 0;
  std::shared_ptr<const TDocumentText> Text;
  size_t MostProblems = 0;
  TFoundProblems Problems;
  // The standard files' notices, that they were not found (when names are
  // undeclared: MissingStandard), then a NUL byte in the text.
  std::vector<TNotice> Notices;
  std::string MissingStandard;
  std::shared_ptr<const TStandardAnalysis> Standard;  // the base of Index
  std::shared_ptr<const TIndex> Index;
  uint32_t OwnText = 0;
  // A vJass document's: the program it was checked in, whose index Index
  // is, with the document as its text OwnText; nullptr for a JASS document.
  std::shared_ptr<const TProgramTexts> Program;
  bool BodyOnly = false;  // checked by one function's body, the rest taken from the check before
  std::string Failure;    // why the check failed; empty when it did not
  std::string Publication;  // its publishDiagnostics notification, as sent
};

// The check of Job as it begins: the text and what it is asked with (taken
// from Job), no findings yet.
std::shared_ptr<TAnalysis> BeginAnalysis(TCheckJob& Job);
// Makes a check that failed, because of Why, tell so, and nothing else.
void Fail(TAnalysis& Analysis, const std::string& Why);

// The checks of one open document, after the standard files, one at a time
// on any thread: the document's declarations are kept from one check to the
// next, in a scope that goes on from the standard files' one.
class TDocumentChecker {
 public:
  TDocumentChecker() { FScope.Init(); }
  ~TDocumentChecker() { Forget(); }
  TDocumentChecker(const TDocumentChecker&) = delete;
  TDocumentChecker& operator=(const TDocumentChecker&) = delete;

  // Checks the text of Analysis after Standard, by the body of one function
  // when the changes since the last check lie inside it, and fills Analysis
  // in; MissingStandard is the job's. An exception that cuts the check short
  // goes on to the caller, and the next check is whole.
  void Check(const std::shared_ptr<TAnalysis>& Analysis, std::shared_ptr<const TStandardAnalysis> Standard,
             const std::string& MissingStandard);

 private:
  void CheckWhole(TAnalysis& Analysis);
  // Checks only the body of the function that holds the changes since the
  // kept text, when they lie inside one; false otherwise.
  bool CheckBody(TAnalysis& Analysis);
  // Frees the kept declarations.
  void Forget();

  std::shared_ptr<const TStandardAnalysis> FStandard;  // the one FScope goes on from
  TDocument FScope;
  // The text whose declarations FScope keeps, and where its directives are.
  std::shared_ptr<const TAnalysis> FKept;
  std::vector<uint32_t> FDirectives;
  size_t FDeclarations = 0, FUses = 0;  // of the last whole check
};

// Whether renaming the declaration whose name starts at NameOffset of the
// text of Analysis to NewName leaves that text checking as it did, after
// the same standard files. Only reads Analysis: safe on any thread, at once
// with the checks of any document.
TRenameCheck CheckRename(const TAnalysis& Analysis, uint32_t NameOffset, const std::string& NewName);

// The diagnostics of a checked root whose text is Text, in the order
// torvane-check reports them: the first Most (all when Most is 0).
TFoundProblems CollectProblems(const TDocumentInfo* Root, const char* Text, size_t Most);

}  // namespace torvane::lsp
