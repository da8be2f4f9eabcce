// The check of an open document on the checking thread: after the standard
// files, which are checked once and kept while they stay the same, with the
// index of names of both. The last document checked keeps its declarations
// too, so that a change inside one function's body is checked by that body
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// read, with their texts (numbered as in Index) and their positions, and
// their index; and the notices of all of them, which tell their own
// diagnostics.
struct TStandardAnalysis {
  std::vector<TStandardSource> Given;    // as the check was asked for
  std::vector<TStandardSource> Sources;  // those read, in checking order
  std::vector<TDocumentText> Texts;      // the same bytes, for positions
  std::vector<TNotice> Notices;  // on line 1 of each document checked after them
  TIndex Index;
};

// What a check of an open document is given: the text of one version.
struct TCheckJob {
  std::string Uri;
  int64_t Version = 0;
  uint64_t Opening = 0;  // which opening of the URI
  uint64_t Edits = 0;    // the document's changes applied to Text
  TDocumentText Text;    // with the line breaks the client counts
  // The standard files it is checked after: all of them, or for a standard
  // file itself those before it.
  std::vector<TStandardSource> Standard;
  // What to tell when the standard files were not found, if the document
  // then has undeclared names; empty when they were.
  std::string MissingStandard;
  size_t MostProblems = 0;  // of the diagnostics, those kept; 0: all
};

// A completed check: the text it checked, its diagnostics and the index of
// the standard files and it, in which the document is the last text.
struct TAnalysis {
  std::string Uri;
  int64_t Version = 0;
  uint64_t Opening = 0;
  uint64_t Edits = 0;
  TDocumentText Text;
  size_t MostProblems = 0;
  TFoundProblems Problems;
  // The standard files' notices, that they were not found (when names are
  // undeclared: MissingStandard), then a NUL byte in the text.
  std::vector<TNotice> Notices;
  std::string MissingStandard;
  std::shared_ptr<const TStandardAnalysis> Standard;  // the base of Index
  std::shared_ptr<const TIndex> Index;
  uint32_t OwnText = 0;
  bool BodyOnly = false;  // checked by one function's body, the rest taken from the check before
};

// The checks of one thread: the library's state is process-wide, so a
// process has one checker, used from one thread.
class TChecker {
 public:
  TChecker();
  ~TChecker();
  TChecker(const TChecker&) = delete;
  TChecker& operator=(const TChecker&) = delete;

  std::shared_ptr<TAnalysis> Check(TCheckJob Job);
  // Whether renaming the declaration whose name starts at NameOffset of the
  // text of Analysis to NewName leaves that text checking as it did.
  TRenameCheck CheckRename(const TAnalysis& Analysis, uint32_t NameOffset, const std::string& NewName);

 private:
  // Checks the standard files again unless they are those of the last
  // time; positions in them count lines by LineBreaks.
  void Prepare(const std::vector<TStandardSource>& Given, TLineBreaks LineBreaks);
  std::shared_ptr<TAnalysis> Start(TCheckJob& Job);
  void CheckWhole(TAnalysis& Analysis);
  // Checks only the body of the function that holds the changes since the
  // kept text, when they lie inside one; false otherwise.
  bool CheckBody(TAnalysis& Analysis);

  TStandardScope FScope;
  std::shared_ptr<TStandardAnalysis> FStandard;
  // The text whose declarations FScope keeps, and where its directives are.
  std::shared_ptr<const TAnalysis> FKept;
  std::vector<uint32_t> FDirectives;
  size_t FDeclarations = 0, FUses = 0;  // of the last whole check
};

// Work for the checking thread, done with its checker; what it returns is
// then run on the server's thread.
using TCheckerTask = std::function<std::function<void()>(TChecker&)>;

// The diagnostics of a checked root whose text is Text, in the order
// torvane-check reports them: the first Most (all when Most is 0).
TFoundProblems CollectProblems(const TDocumentInfo* Root, const char* Text, size_t Most);

}  // namespace torvane::lsp
